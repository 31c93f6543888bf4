// The completion request: `prog __complete <words...> <partial word>`, the
// hidden command that the completion scripts run on every Tab press. It
// writes the answer as candidate lines, then ":<directive>", on its output
// destination, and a line naming the directive on its error destination.
#pragma once

#include <memory>
#include <string>

#include "cli/command.hpp"

namespace cli {

/// The request command's name and alias. Invoked by the alias it answers
/// without descriptions.
inline constexpr const char* kRequestName = "__complete";
inline constexpr const char* kRequestNoDescName = "__completeNoDesc";

/// The hidden request command for a run of `args` (the command line without
/// the program name) on the tree below `root`, placed below the root without
/// the root holding it, when the line resolves to it; null for any other
/// line. The run's lookups find it as the root's last child.
std::unique_ptr<Command> requestFor(const Command& root, const Args& args);

/// The name of a program-specific environment variable: "<program>_<suffix>"
/// upper-cased, with every character other than A-Z, 0-9 and "_" made "_".
std::string envName(const std::string& program, const std::string& suffix);

}  // namespace cli
