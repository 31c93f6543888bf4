// The run of one command line: built-in commands, command lookup,
// suggestions, running the resolved command and reporting its failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// Where a command line leads: the command and the words it receives (the
/// line less the command words that selected it), or the unknown-command
/// error at the command where lookup stopped.
struct Resolution {
    Command* command = nullptr;
    Args args;
    std::optional<Error> error;
};

/// The command words of `args` as seen by `c`: words that are not flags and
/// not taken as the value of a flag that `c` does not define. "--" ends them.
std::vector<std::string> commandWords(Command& c, const Args& args);

/// Resolves `args` from `root` down, one command word per level. Records on
/// each selected command the word that selected it.
Resolution lookup(Command& root, const Args& args);

/// Number of single-byte insertions, deletions and substitutions that turn
/// `a` into `b`.
size_t editDistance(std::string_view a, std::string_view b);

/// Children of `c` worth suggesting for the mistyped `word`, in child order.
std::vector<std::string> suggestionsFor(const Command& c, const std::string& word);

/// Dispatches `args` (the process's arguments without the program name) on
/// the tree below `root`: adds the built-in commands, resolves, runs and
/// prints any failure once. Returns the failure, already printed.
std::optional<Error> execute(Command& root, const Args& args, Io& io);

}  // namespace cli
