// The built-in help: the help flag of every command that runs, and the help
// command of the root.
#pragma once

#include "cli/command.hpp"

namespace cli {

/// Gives the command the help flag "-h, --help" unless its effective set
/// already has a flag named help. The flag is marked autoHelp.
void ensureHelp(Command& c);

/// Creates the root's help command the first time, and (re)attaches it as the
/// root's last child. Does nothing when the root has no children.
void addHelpCommand(Command& root);

}  // namespace cli
