// The `completion` command, which writes the completion scripts, and the
// scripts themselves. The scripts ask the request command (request.hpp).
#pragma once

#include <string>

#include "cli/command.hpp"

namespace cli {

/// Adds the `completion` command, with `bash`, `zsh`, `fish` and
/// `powershell` below it, unless the root already has a child of that name
/// or alias. The scripts go to the output destination of the shell command
/// that runs. Part of addBuiltIns (dispatch.hpp).
void addCompletionCommand(Command& root);

enum class Shell { Bash, Zsh, Fish, PowerShell };

/// The completion script for `shell`, for the program named `program`.
/// Without descriptions the script asks for bare candidates. The scripts are
/// shell files with placeholders: @PROGRAM@ (the name), @IDENT@ (the name
/// with "-" and ":" made "_", for identifiers), @REQUEST@ (the request
/// command word), @HEADER_NAME@ (the name padded to 36 columns) and
/// @ACTIVE_HELP_VAR@ (the program's active-help variable).
std::string completionScript(Shell shell, const std::string& program, bool descriptions);

}  // namespace cli
