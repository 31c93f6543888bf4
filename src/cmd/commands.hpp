// velk's commands. The tree is built by rootCmd() in a fixed order and
// completed with the framework's built-ins by commandTree(); Execute() runs
// it on the process's arguments.
#pragma once

#include <memory>
#include <optional>

#include "cli/command.hpp"
#include "cli/invocation.hpp"
#include "cli/output.hpp"

namespace cmd {

/// The root command with install, toggle and uninstall, in that order.
std::unique_ptr<cli::Command> rootCmd();
std::unique_ptr<cli::Command> installCmd();
std::unique_ptr<cli::Command> uninstallCmd();

/// rootCmd() with the framework's built-in commands: the tree that velk runs
/// and that its manual pages describe.
std::unique_ptr<cli::Command> commandTree();

/// How a package action ended. It travels up as a value; main() alone turns
/// it into the process's end: status 0 after success, 1 after a failure
/// (the action and the tools have said why), and after an interruption the
/// signal that stopped the action, re-raised.
struct ActionOutcome {
    enum class Kind { Succeeded, Failed, Interrupted };
    Kind kind = Kind::Succeeded;
    int signal = 0;  ///< for Interrupted

    static ActionOutcome failed() { return {Kind::Failed}; }
    /// Interrupted by `sig` when it is not 0, else Succeeded or Failed.
    static ActionOutcome of(bool ok, int sig) {
        if (sig != 0) return {Kind::Interrupted, sig};
        return {ok ? Kind::Succeeded : Kind::Failed};
    }
};

/// The package actions, printing every outcome themselves.
ActionOutcome installPackage(const cli::Args& args, cli::Output& out, cli::Output& err);
ActionOutcome uninstallPackage(const cli::Args& args, cli::Output& out, cli::Output& err);

/// An action's outcome as the dispatcher takes it: no failure after success,
/// otherwise one it prints nothing for.
std::optional<cli::Error> toDispatcher(const ActionOutcome& outcome);

/// How the process is to end: `signal` when it is not 0, else `status`.
struct Exit {
    int status = 0;
    int signal = 0;
};

/// The framework's Io on the process's own streams and environment, with
/// logs appended to real files.
cli::Io processIo();

/// Dispatches one command line, `args` (without the program name), on the
/// process's one tree, built at the first call; returns how the process is
/// to end: status 0 or 1, or the signal that stopped an action. Execute()
/// calls it with the process's own arguments and Io.
Exit dispatch(const cli::Args& args, cli::Io& io);

/// The entry point's call: dispatches the process's arguments with the
/// process's Io; main() ends the process as the result says.
Exit Execute(int argc, char** argv);

}  // namespace cmd
