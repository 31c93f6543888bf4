#include "base/text.hpp"

#include "base/utf8.hpp"

namespace base {

std::string toLower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            ++i;
            continue;
        }
        const Decoded d = decodeUtf8(s.substr(i));
        if (d.len == 0) {
            out += c;
            ++i;
            continue;
        }
        appendUtf8(out, simpleLower(d.cp));
        i += d.len;
    }
    return out;
}

namespace {

constexpr std::string_view kMultiByteSpaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
                                                 "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                                 "\u2007", "\u2008", "\u2009", "\u200a", "\u2028",
                                                 "\u2029", "\u202f", "\u205f", "\u3000"};

bool asciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The length of the white space character at the end (`atEnd`) or the start
// of `s`, or 0 when there is none.
std::size_t spaceAt(std::string_view s, bool atEnd) {
    if (s.empty()) return 0;
    if (asciiSpace(atEnd ? s.back() : s.front())) return 1;
    for (std::string_view w : kMultiByteSpaces)
        if (atEnd ? s.ends_with(w) : s.starts_with(w)) return w.size();
    return 0;
}

}  // namespace

std::string_view trimRightSpace(std::string_view s) {
    while (std::size_t n = spaceAt(s, true)) s.remove_suffix(n);
    return s;
}

std::string_view trimSpace(std::string_view s) {
    s = trimRightSpace(s);
    while (std::size_t n = spaceAt(s, false)) s.remove_prefix(n);
    return s;
}

}  // namespace base
