// Command lookup: which command a command line selects, and which words it
// receives. The dispatcher, the request command's set-up, the help command
// and the completion answer all resolve words through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/command.hpp"

namespace cli {

/// Where a command line leads: the command and the words it receives (the
/// line less the command words that selected it), or the unknown-command
/// error at the command where lookup stopped.
struct Resolution {
    const Command* command = nullptr;
    Args args;
    std::optional<Error> error;
    std::string word;  ///< the word that selected `command`; "" for the root
};

/// The position in `args` of the first command word as `c` sees it: a word
/// that is not a flag and not taken as the value of a flag that `c` does not
/// define. "--" ends the search.
std::optional<std::size_t> firstCommandWord(const Command& c, const Args& args);

/// Resolves `args` from `root` down, one command word per level. `request`,
/// when given, is a command that the run placed below the root without the
/// root holding it (the completion request); it is found as the root's last
/// child. Changes nothing in the tree.
Resolution lookup(const Command& root, const Args& args, const Command* request = nullptr);

}  // namespace cli
