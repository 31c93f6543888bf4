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

bool asciiSpace(unsigned char b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// The white space characters beyond ASCII, all two or three bytes long.
bool multiByteSpace(char32_t cp) {
    return cp == 0x85 || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000;
}

// The length of the white space character at the start of `s`, or 0 when
// there is none. An ASCII byte decides at once.
std::size_t spaceAtStart(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s.front());
    if (b < 0x80) return asciiSpace(b) ? 1 : 0;
    const Decoded d = decodeUtf8(s);
    return d.len != 0 && multiByteSpace(d.cp) ? d.len : 0;
}

// The same at the end of `s`.
std::size_t spaceAtEnd(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s.back());
    if (b < 0x80) return asciiSpace(b) ? 1 : 0;
    for (std::size_t len : {2, 3}) {
        if (s.size() < len) break;
        const Decoded d = decodeUtf8(s.substr(s.size() - len));
        if (d.len == len && multiByteSpace(d.cp)) return len;
    }
    return 0;
}

}  // namespace

std::string_view trimRightSpace(std::string_view s) {
    while (std::size_t n = spaceAtEnd(s)) s.remove_suffix(n);
    return s;
}

std::string_view trimSpace(std::string_view s) {
    s = trimRightSpace(s);
    while (std::size_t n = spaceAtStart(s)) s.remove_prefix(n);
    return s;
}

std::string shortList(const std::vector<std::string>& items, std::size_t shown) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    if (items.size() > shown) out += " and " + std::to_string(items.size() - shown) + " more";
    return out;
}

}  // namespace base
