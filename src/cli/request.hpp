// The completion request: `prog __complete <words...> <partial word>`, the
// hidden command that the completion scripts run on every Tab press. It
// writes the answer as candidate lines, then ":<directive>", on its output
// destination, and a line naming the directive on its error destination.
#pragma once

#include <string>

#include "cli/command.hpp"

namespace cli {

/// The request command's name and alias. Invoked by the alias it answers
/// without descriptions.
inline constexpr const char* kRequestName = "__complete";
inline constexpr const char* kRequestNoDescName = "__completeNoDesc";

/// Adds the hidden request command to the root, and takes it out again
/// unless `args` (the command line without the program name) resolves to it.
void addCompletionRequest(Command& root, const Args& args);

/// The name of a program-specific environment variable: "<program>_<suffix>"
/// upper-cased, with every character other than A-Z, 0-9 and "_" made "_".
std::string envName(const std::string& program, const std::string& suffix);

}  // namespace cli
