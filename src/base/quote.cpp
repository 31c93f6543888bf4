#include "base/quote.hpp"

#include <algorithm>
#include <cstddef>

#include "base/unicode_tables.hpp"

namespace base {
namespace {

/// One step of strict UTF-8 decoding: the code point at the start of s and
/// its length in bytes, or length 0 when s does not start with a well-formed
/// sequence (a stray continuation byte, a truncated sequence, an overlong
/// form, a surrogate, or a value above U+10FFFF).
struct Decoded {
    char32_t cp;
    std::size_t len;
};

Decoded decode(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    // The bounds of the second byte exclude the overlong forms (E0, F0), the
    // surrogates (ED) and everything above U+10FFFF (F4) at the first step.
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    char32_t cp = 0;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        len = 2;
        cp = b0 & 0x1fu;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        len = 3;
        cp = b0 & 0x0fu;
        if (b0 == 0xe0) lo = 0xa0;
        if (b0 == 0xed) hi = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        len = 4;
        cp = b0 & 0x07u;
        if (b0 == 0xf0) lo = 0x90;
        if (b0 == 0xf4) hi = 0x8f;
    } else {
        return {0, 0};
    }
    if (s.size() < len) return {0, 0};
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(i);
        if (b < lo || b > hi) return {0, 0};
        lo = 0x80;
        hi = 0xbf;
        cp = (cp << 6) | (b & 0x3fu);
    }
    return {cp, len};
}

void appendUtf8(std::string& out, char32_t cp) {
    const auto put = [&](char32_t v) { out += static_cast<char>(v); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xc0 | (cp >> 6));
        put(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        put(0xe0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3f));
        put(0x80 | (cp & 0x3f));
    } else {
        put(0xf0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3f));
        put(0x80 | ((cp >> 6) & 0x3f));
        put(0x80 | (cp & 0x3f));
    }
}

/// Appends the backslash, the letter and `digits` lower-case hex digits of v.
void appendHexEscape(std::string& out, char letter, char32_t v, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    out += letter;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xf];
}

/// Appends an ASCII byte as it stands inside a literal delimited by `quote`.
void appendAscii(std::string& out, unsigned char b, char quote) {
    if (b == quote || b == '\\') {
        out += '\\';
        out += static_cast<char>(b);
        return;
    }
    if (b >= 0x20 && b < 0x7f) {
        out += static_cast<char>(b);
        return;
    }
    static constexpr char kNamed[] = "abtnvfr";  // bytes 7 to 13
    if (b >= 7 && b <= 13) {
        out += '\\';
        out += kNamed[b - 7];
        return;
    }
    appendHexEscape(out, 'x', b, 2);
}

bool canBackquote(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b == '`' || b == 0x7f || (b < 0x20 && b != '\t')) return false;
            ++i;
            continue;
        }
        const Decoded d = decode(s.substr(i));
        if (d.len == 0 || d.cp == 0xfeff) return false;
        i += d.len;
    }
    return true;
}

char32_t lowerCodePoint(char32_t c) {
    const unicode::LowerRun* const begin = unicode::kLowerRuns;
    const unicode::LowerRun* const end = begin + unicode::kLowerRunCount;
    // The last run that starts at or before c is the only one that can hold it.
    const auto* it = std::upper_bound(
        begin, end, c, [](char32_t v, const unicode::LowerRun& r) { return v < r.lo; });
    if (it == begin) return c;
    --it;
    if (c > it->hi || (c - it->lo) % it->stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta);
}

}  // namespace

std::string quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            appendAscii(out, b, '"');
            ++i;
            continue;
        }
        const Decoded d = decode(s.substr(i));
        if (d.len == 0) {
            appendHexEscape(out, 'x', b, 2);
            ++i;
            continue;
        }
        if (isPrint(d.cp)) {
            out.append(s.substr(i, d.len));
        } else if (d.cp < 0x10000) {
            appendHexEscape(out, 'u', d.cp, 4);
        } else {
            appendHexEscape(out, 'U', d.cp, 8);
        }
        i += d.len;
    }
    out += '"';
    return out;
}

std::string quoteByte(unsigned char b) {
    std::string out = "'";
    if (b < 0x80) {
        appendAscii(out, b, '\'');
    } else {
        appendHexEscape(out, 'x', b, 2);
    }
    out += '\'';
    return out;
}

std::string quoteList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        if (canBackquote(items[i])) {
            out += '`';
            out += items[i];
            out += '`';
        } else {
            out += quote(items[i]);
        }
    }
    out += ']';
    return out;
}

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
        const Decoded d = decode(s.substr(i));
        if (d.len == 0) {
            out += c;
            ++i;
            continue;
        }
        appendUtf8(out, lowerCodePoint(d.cp));
        i += d.len;
    }
    return out;
}

bool isPrint(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7f;
    const unicode::PrintRange* const begin = unicode::kPrintRanges;
    const unicode::PrintRange* const end = begin + unicode::kPrintRangeCount;
    const auto* it = std::upper_bound(
        begin, end, c, [](char32_t v, const unicode::PrintRange& r) { return v < r.lo; });
    return it != begin && c <= (it - 1)->hi;
}

namespace {

constexpr std::string_view kMultiByteSpaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
                                                 "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                                 "\u2007", "\u2008", "\u2009", "\u200a", "\u2028",
                                                 "\u2029", "\u202f", "\u205f", "\u3000"};

bool asciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string_view trimRightSpace(std::string_view s) {
    for (;;) {
        if (!s.empty() && asciiSpace(s.back())) {
            s.remove_suffix(1);
            continue;
        }
        bool found = false;
        for (std::string_view w : kMultiByteSpaces) {
            if (s.ends_with(w)) {
                s.remove_suffix(w.size());
                found = true;
                break;
            }
        }
        if (!found) return s;
    }
}

std::string_view trimSpace(std::string_view s) {
    s = trimRightSpace(s);
    for (;;) {
        if (!s.empty() && asciiSpace(s.front())) {
            s.remove_prefix(1);
            continue;
        }
        bool found = false;
        for (std::string_view w : kMultiByteSpaces) {
            if (s.starts_with(w)) {
                s.remove_prefix(w.size());
                found = true;
                break;
            }
        }
        if (!found) return s;
    }
}

}  // namespace base
