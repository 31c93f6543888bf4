// Shell completion: the hidden request command that the scripts call on
// every Tab press, and the `completion` command that writes the scripts.
#pragma once

#include <string>

#include "cli/command.hpp"

namespace cli {

/// The request command's name and alias. Invoked by the alias it answers
/// without descriptions.
inline constexpr const char* kRequestName = "__complete";
inline constexpr const char* kRequestNoDescName = "__completeNoDesc";

/// Adds the hidden request command `__complete` (alias `__completeNoDesc`)
/// to the root, and takes it out again unless `args` (the command line
/// without the program name) resolves to it. It answers with candidate
/// lines, then ":<directive>", on standard output.
void addCompletionRequest(Command& root, const Args& args);

/// Answers a completion request for the command line `args`, whose last word
/// is the one being completed, as the request command would.
Completions complete(Command& root, const Args& args, Io& io);

/// Adds the `completion` command, with `bash`, `zsh`, `fish` and
/// `powershell` below it, unless the root already has a child of that name
/// or alias. `args` is the command line without the program name.
void addCompletionCommand(Command& root, const Args& args, Io& io);

enum class Shell { Bash, Zsh, Fish, PowerShell };

/// The name of a program-specific environment variable: "<program>_<suffix>"
/// upper-cased, with every character other than A-Z, 0-9 and "_" made "_".
std::string envName(const std::string& program, const std::string& suffix);

/// The completion script for `shell`, for the program named `program`.
/// Without descriptions the script asks for bare candidates. The scripts are
/// shell files with placeholders: @PROGRAM@ (the name), @IDENT@ (the name
/// with "-" and ":" made "_", for identifiers), @REQUEST@ (the request
/// command word), @HEADER_NAME@ (the name padded to 36 columns) and
/// @ACTIVE_HELP_VAR@ (the program's active-help variable).
std::string completionScript(Shell shell, const std::string& program, bool descriptions);

}  // namespace cli
