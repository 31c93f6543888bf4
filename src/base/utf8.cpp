/*
 * Converts between UTF-8 bytes and code points, and looks code points up in sorted tables.
 * Decoding takes the length and the bounds of the second byte from the lead byte, then adds six
 * bits per continuation byte; failure is reported as length 0. Both table lookups find the first
 * entry starting after the code point and examine the one before it, which relies on sorted,
 * disjoint entries.
 */
#include "base/utf8.hpp"

#include <algorithm>
#include <cstdint>

#include "base/unicode_tables.hpp"

namespace base {

Decoded decodeUtf8(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    // The bounds of the second byte exclude the overlong forms (E0, F0), the
    // surrogates (ED) and everything above U+10FFFF (F4) at the first step.
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    char32_t cp = 0;
    // C0 and C1 could only start overlong forms, so they fall through to the rejecting branch.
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
    // Must precede the loop, which reads up to len bytes without checking.
    if (s.size() < len) return {0, 0};
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(i);
        if (b < lo || b > hi) return {0, 0};
        // The narrowed bounds hold for the second byte only; later ones may use the full
        // continuation range.
        lo = 0x80;
        hi = 0xbf;
        // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3fu);
    }
    return {cp, len};
}

void appendUtf8(std::string& out, char32_t cp) {
    const auto put = [&](char32_t v) { out += static_cast<char>(v); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9.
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

bool isPrint(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7f;
    const unicode::PrintRange* const begin = unicode::kPrintRanges;
    const unicode::PrintRange* const end = begin + unicode::kPrintRangeCount;
    const auto* it = std::upper_bound(
        begin, end, c, [](char32_t v, const unicode::PrintRange& r) { return v < r.lo; });
    return it != begin && c <= (it - 1)->hi;
}

char32_t simpleLower(char32_t c) {
    const unicode::LowerRun* const begin = unicode::kLowerRuns;
    const unicode::LowerRun* const end = begin + unicode::kLowerRunCount;
    // The last run that starts at or before c is the only one that can hold it.
    const auto* it = std::upper_bound(
        begin, end, c, [](char32_t v, const unicode::LowerRun& r) { return v < r.lo; });
    if (it == begin) return c;
    --it;
    // With stride 2, a code point at an odd distance from lo lies between mapped ones and stays
    // unchanged.
    if (c > it->hi || (c - it->lo) % it->stride != 0) return c;
    // Added as signed numbers because delta may be negative.
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta);
}

}  // namespace base
