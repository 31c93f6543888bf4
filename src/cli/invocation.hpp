// One run of a command line, as a value: what lookup found, the name it was
// called by, its positional arguments and what its words gave the flags.
// Actions and argument completers read it; the tree stays as it was built.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "cli/flags.hpp"

namespace cli {

/// Made where it is used and never moved: it holds its command's help flag
/// (FlagSet), to which its values point.
struct Invocation {
    const Command* command = nullptr;  ///< the command found
    /// The word that selected the command on the line; its name when no
    /// word did (the root).
    std::string calledAs;
    Args args;          ///< the positional arguments, in line order
    FlagSet flags;      ///< the set the words were parsed against
    FlagValues values;  ///< what the words gave them
    /// The completion request command that this run made because its line
    /// names it (request.hpp); null otherwise. Lookups within the run find
    /// it as the root's last child.
    const Command* request = nullptr;

    /// The value of the flag `name` of the set; false when there is none.
    bool flag(std::string_view name) const {
        const Flag* f = flags.find(name);
        return f && values.value(*f);
    }
    const Command& root() const { return command->root(); }
};

}  // namespace cli
