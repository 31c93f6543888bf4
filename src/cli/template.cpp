/*
 * Fills blanks in one left-to-right pass, so an inserted value that itself holds "@NAME@" is not
 * expanded again.
 */
#include "cli/template.hpp"

namespace cli {

std::string fillTemplate(std::string_view text, std::span<const Placeholder> values) {
    std::string out;
    out.reserve(text.size() + 1024);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = text.find('@', i);
        out += text.substr(i, at == std::string_view::npos ? at : at - i);
        if (at == std::string_view::npos) break;
        i = at + 1;
        bool replaced = false;
        for (const auto& [name, value] : values) {
            std::string_view rest = text.substr(i);
            if (rest.starts_with(name) && rest.substr(name.size()).starts_with('@')) {
                out += value;
                i += name.size() + 1;
                replaced = true;
                break;
            }
        }
        // Scanning resumes right after this "@", so in "a@b@NAME@" the second "@" can still open a
        // blank.
        if (!replaced) out += '@';
    }
    return out;
}

}  // namespace cli
