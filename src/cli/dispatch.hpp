// The run of one command line: command lookup, running the resolved command
// and reporting its failure, on a tree that the built-ins complete.
#pragma once

#include <optional>

#include "cli/command.hpp"
#include "cli/invocation.hpp"

namespace cli {

/// Completes a program's tree with the framework's built-in commands: the
/// root's help command (for a root with children) and the completion command
/// with one subcommand per shell. Call it once, after the program's own
/// commands are added: the dispatcher runs on the tree it leaves, and the
/// manual pages are made from that same tree. The completion request is not
/// part of it: each run makes its own, for a line that names it.
void addBuiltIns(Command& root);

/// Dispatches `args` (the process's arguments without the program name) on
/// the tree below `root`, completed by addBuiltIns: resolves, runs and prints
/// any failure once, as the failure asks. The run is a value of its own
/// (Invocation); the tree is never written, so one tree serves any number of
/// runs. Returns the failure, already printed. Never ends the process.
std::optional<Error> execute(const Command& root, const Args& args, Io& io);

}  // namespace cli
