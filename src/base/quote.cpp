#include "base/quote.hpp"

#include <algorithm>
#include <cstddef>

#include "base/utf8.hpp"

namespace base {
namespace {

/// Appends the backslash, the letter and `digits` lower-case hex digits of v.
void appendHexEscape(std::string& out, char letter, char32_t v, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    out += letter;
    // The highest digit goes first: 0x85 with two digits gives '8' at shift 4, then '5' at shift
    // 0. Bits beyond the given width are dropped, so the caller must pick a width that holds v.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xf];
}

/// Appends an ASCII byte as it stands inside a literal delimited by `quote`.
void appendAscii(std::string& out, unsigned char b, char quote) {
    // Tested before the printable range, since the delimiter and the backslash are printable and
    // would otherwise go out bare.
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
        // Byte 10 picks index 3, 'n'.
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
        const Decoded d = decodeUtf8(s.substr(i));
        if (d.len == 0 || d.cp == 0xfeff) return false;
        i += d.len;
    }
    return true;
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
        const Decoded d = decodeUtf8(s.substr(i));
        if (d.len == 0) {
            // Only one byte is consumed, so decoding can resume right after it: E2 82 41 comes out
            // as \xe2\x82A.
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

namespace {

bool plainShellByte(unsigned char b, bool first) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
    switch (b) {
        case '@':
        case '+':
        case ',':
        case '.':
        case '/':
        case ':':
        case '_':
        case '-':
            return true;
        case '=':
            return !first;
        default:
            return false;
    }
}

bool printableText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7f) return false;
            ++i;
            continue;
        }
        const Decoded d = decodeUtf8(s.substr(i));
        if (d.len == 0 || !isPrint(d.cp)) return false;
        i += d.len;
    }
    return true;
}

}  // namespace

std::string shellQuote(std::string_view s) {
    bool plain = !s.empty();
    for (std::size_t i = 0; plain && i < s.size(); ++i)
        plain = plainShellByte(static_cast<unsigned char>(s[i]), i == 0);
    if (plain) return std::string(s);
    std::string out;
    if (printableText(s)) {
        out += '\'';
        for (char c : s) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        out += '\'';
        return out;
    }
    out += "$'";
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            const Decoded d = decodeUtf8(s.substr(i));
            if (d.len != 0 && isPrint(d.cp)) {
                out.append(s.substr(i, d.len));
                i += d.len;
                continue;
            }
            // Every byte of a character that is not printable is escaped.
            for (std::size_t k = 0; k < std::max<std::size_t>(d.len, 1); ++k)
                appendHexEscape(out, 'x', static_cast<unsigned char>(s[i + k]), 2);
            i += std::max<std::size_t>(d.len, 1);
            continue;
        } else if (b >= 0x20 && b != 0x7f && b != '\'' && b != '\\') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        appendHexEscape(out, 'x', b, 2);
        ++i;
    }
    out += '\'';
    return out;
}

std::string shellCommand(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += shellQuote(w);
    }
    return out;
}

std::string shellCommand(const std::vector<std::string>& words,
                         const std::vector<std::string>& operands) {
    std::vector<std::string> all = words;
    if (std::any_of(operands.begin(), operands.end(),
                    [](const std::string& o) { return !o.empty() && o[0] == '-'; }))
        all.emplace_back("--");
    all.insert(all.end(), operands.begin(), operands.end());
    return shellCommand(all);
}

}  // namespace base
