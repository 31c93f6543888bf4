// The answer to a completion request: what may stand in the place of the
// last word of a command line. How the answer is written is the request
// command's business (request.hpp).
#pragma once

#include <optional>
#include <string>

#include "cli/command.hpp"

namespace cli {

struct Answer {
    Completions completions;
    /// The error met while answering, if any: the candidates are then empty
    /// and the directive is Default.
    std::optional<std::string> error;
};

/// Answers for the command line `args`, whose last word is the one being
/// completed. Parses the target's words, so its flags' values and set marks
/// are those of the line afterwards.
Answer complete(Command& root, const Args& args);

}  // namespace cli
