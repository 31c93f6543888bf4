// The built-in help flag, which a run gives the command it runs or shows
// help for, and which the tree itself never holds.
#pragma once

#include <optional>

#include "cli/command.hpp"
#include "cli/flags.hpp"

namespace cli {

/// The help flag "-h, --help" that a run gives `c`: none when the effective
/// set of `c` already has a flag named help, and without the shorthand when
/// "h" is taken.
std::optional<Flag> helpFlagFor(const Command& c);

/// The effective set of `c` with its help flag: what `c` parses its words
/// against when it runs, and what its help lists.
FlagSet withHelpFlag(const Command& c);

}  // namespace cli
