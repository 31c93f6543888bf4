/*
 * Spells out a directive's bits by walking a table in ascending bit order: 6 is 2 + 4 and gives
 * "NoTrailingSpace, NoFileFallback".
 */
#include "cli/directive.hpp"

#include <utility>

namespace cli {

std::string directiveNames(Directive directive) {
    static constexpr std::pair<Directive, const char*> kNames[] = {
        {Directive::Failed, "Failed"},
        {Directive::NoTrailingSpace, "NoTrailingSpace"},
        {Directive::NoFileFallback, "NoFileFallback"},
        {Directive::FileExtensionFilter, "FileExtensionFilter"},
        {Directive::DirectoriesOnly, "DirectoriesOnly"},
        {Directive::PreserveOrder, "PreserveOrder"},
    };
    std::string names;
    for (const auto& [bit, name] : kNames) {
        if ((static_cast<unsigned>(directive) & static_cast<unsigned>(bit)) == 0) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    // A bit without a table entry adds no name, so a value made of such bits alone also reads
    // "Default".
    return names.empty() ? "Default" : names;
}

}  // namespace cli
