/*
 * Picks a command's available children that resemble a mistyped word, measuring likeness with an
 * edit-distance table kept as a single row.
 */
#include "cli/suggest.hpp"

#include <algorithm>
#include <numeric>

#include "base/text.hpp"

namespace cli {

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite: this value from the previous row is the diagonal
            // neighbour of the next column.
            std::size_t above = row[j];
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> suggestionsFor(const Command& c, const std::string& word) {
    constexpr std::size_t kDistance = 2;
    std::vector<std::string> found;
    const std::string typed = base::toLower(word);
    for (const auto& child : c.children()) {
        if (!child->available()) continue;
        const std::string name = base::toLower(child->name());
        // The prefix test catches short input: "in" is five edits from "install" yet suggests it,
        // and an empty word matches every name.
        if (editDistance(typed, name) <= kDistance || name.starts_with(typed))
            found.push_back(child->name());
    }
    return found;
}

}  // namespace cli
