// The answer to a completion request: what may stand in the place of the
// last word of a command line. How the answer is written is the request
// command's business (request.hpp).
#pragma once

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "cli/invocation.hpp"

namespace cli {

/// What a completion request found.
struct CompletionResult {
    Completions completions;
    /// The error met while answering, if any: the candidates are then empty
    /// and the directive is Default.
    std::optional<std::string> error;
};

/// Answers for the command line `words`, whose last word is the one being
/// completed, looked up as the run `request` (the request command's own run)
/// looks words up. Changes nothing in the tree.
CompletionResult complete(const Invocation& request, const Args& words);

/// The children of `c` that completion offers, sorted by name, whose names
/// start with `prefix`, as candidate lines; the directive is NoFileFallback
/// when `c` has any child to offer, whatever the prefix.
Completions childCompletions(const Command& c, const std::string& prefix);

}  // namespace cli
