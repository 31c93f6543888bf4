// The built-in help command of the root.
#pragma once

#include "cli/command.hpp"

namespace cli {

/// Appends the root's help command as its last child. Does nothing when the
/// root has no children. Part of addBuiltIns (dispatch.hpp).
void addHelpCommand(Command& root);

}  // namespace cli
