// velk's commands. The tree is built by rootCmd() in a fixed order and
// completed with the framework's built-ins by commandTree(); Execute() runs
// it on the process's arguments.
#pragma once

#include <memory>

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

/// The package actions. They never fail towards the dispatcher: every
/// outcome is reported by printing.
void installPackage(const cli::Args& args, cli::Output& out, cli::Output& err);
void uninstallPackage(const cli::Args& args, cli::Output& out, cli::Output& err);

/// The framework's Io on the process's own streams and environment, with
/// logs appended to real files.
cli::Io processIo();

/// Dispatches one command line, `args` (without the program name), on the
/// process's one tree, built at the first call; returns the exit status, 0
/// or 1. Execute() calls it with the process's own arguments and Io.
int dispatch(const cli::Args& args, cli::Io& io);

/// The entry point's call: dispatches the process's arguments with the
/// process's Io; returns the exit status for main().
int Execute(int argc, char** argv);

}  // namespace cmd
