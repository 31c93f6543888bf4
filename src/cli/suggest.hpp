// Suggestions for a mistyped command word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// Number of single-byte insertions, deletions and substitutions that turn
/// `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b);

/// Children of `c` worth suggesting for the mistyped `word`, in child order:
/// available ones whose lower-cased name is at most two edits away from the
/// lower-cased word or starts with it.
std::vector<std::string> suggestionsFor(const Command& c, const std::string& word);

}  // namespace cli
