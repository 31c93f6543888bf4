// velk's commands. The tree is built by rootCmd() in a fixed order; Execute()
// runs it on the process's arguments.
#pragma once

#include <memory>

#include "cli/command.hpp"
#include "cli/output.hpp"

namespace cmd {

/// The root command with install, toggle and uninstall, in that order.
std::unique_ptr<cli::Command> rootCmd();
std::unique_ptr<cli::Command> installCmd();
std::unique_ptr<cli::Command> uninstallCmd();

/// The package actions. They never fail towards the dispatcher: every
/// outcome is reported by printing.
void installPackage(const cli::Args& args, cli::Output& out, cli::Output& err);
void uninstallPackage(const cli::Args& args, cli::Output& out, cli::Output& err);

/// The framework's Io on the process's own streams and environment, with
/// logs appended to real files.
cli::Io processIo();

/// Dispatches `args` (without the program name) on a fresh tree; returns the
/// exit status, 0 or 1.
int run(const cli::Args& args, cli::Io& io);

/// Runs the process's arguments; returns the exit status for main().
int Execute(int argc, char** argv);

}  // namespace cmd
