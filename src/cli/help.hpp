// Help and usage texts: pure functions of a command and the tree above it.
// Which stream they go to is output.hpp's business.
#pragma once

#include <string>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// The command's description, a blank line, then its usage text.
std::string helpText(const Command& c);

/// "Usage:" and the sections after it, ending in exactly one newline.
std::string usageText(const Command& c);

/// The aligned flag lines of `flags` (sorted by name, hidden ones left out),
/// each ending in a newline.
std::string formatFlagLines(std::vector<const Flag*> flags);

}  // namespace cli
