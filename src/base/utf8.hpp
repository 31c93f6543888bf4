// UTF-8 decoding and encoding, and the Unicode facts that quoting and
// lower-casing need, looked up in the generated tables. All functions are pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

/// A code point and the length in bytes of its UTF-8 form.
struct Decoded {
    char32_t cp;
    std::size_t len;
};

/// One step of strict UTF-8 decoding: the code point at the start of `s` and
/// its length in bytes, or length 0 when `s` does not start with a
/// well-formed sequence (a stray continuation byte, a truncated sequence, an
/// overlong form, a surrogate, or a value above U+10FFFF). Precondition: `s`
/// is not empty (its first byte is read unchecked); it reads no byte beyond
/// `s`.
Decoded decodeUtf8(std::string_view s);

/// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

/// Whether a code point is printable: a letter, mark, number, punctuation or
/// symbol, or the ASCII space.
bool isPrint(char32_t c);

/// The simple lower-case mapping of a code point; itself where it has none.
char32_t simpleLower(char32_t c);

}  // namespace base
