// The run of one command line: the built-in commands, command lookup,
// running the resolved command and reporting its failure.
#pragma once

#include <optional>

#include "cli/command.hpp"

namespace cli {

/// Dispatches `args` (the process's arguments without the program name) on
/// the tree below `root`. Every dispatch starts from the tree as it was
/// built: flags at their defaults and without set marks, invoked names
/// cleared, the built-ins and help flags of an earlier run taken out. Then it
/// adds the built-in commands, resolves, runs and prints any failure once, as
/// the failure asks. Returns the failure, already printed. Never ends the
/// process.
std::optional<Error> execute(Command& root, const Args& args, Io& io);

}  // namespace cli
