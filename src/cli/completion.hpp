// Shell completion: the `completion` command that writes the scripts.
#pragma once

#include <string>

#include "cli/command.hpp"

namespace cli {

/// Adds the `completion` command, with `bash`, `zsh`, `fish` and
/// `powershell` below it, unless the root already has a child of that name
/// or alias. `args` is the command line without the program name.
void addCompletionCommand(Command& root, const Args& args, Io& io);

enum class Shell { Bash, Zsh, Fish, PowerShell };

/// The completion script for `shell`, for the program named `program`.
/// Without descriptions the script asks for bare candidates.
std::string completionScript(Shell shell, const std::string& program, bool descriptions);

}  // namespace cli
