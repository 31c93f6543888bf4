// Lower-casing and trimming of UTF-8 text, the Unicode way. All functions are
// pure and locale-independent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

/// Lower-cases UTF-8 text by the Unicode simple lower-case mapping, one code
/// point at a time. Invalid bytes are kept as they are.
std::string toLower(std::string_view s);

/// `s` without the white space at its end / at both ends, white space as
/// Unicode counts it: the ASCII controls 9..13, the space, U+0085, U+00A0,
/// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
std::string_view trimRightSpace(std::string_view s);
std::string_view trimSpace(std::string_view s);

/// How many items of a list an error or warning shows (shortList()).
inline constexpr std::size_t kShownItems = 5;

/// `items` (formatted already, e.g. quoted) joined by ", ": at most `shown`
/// of them, then " and N more" for the N left out, so that a list from
/// outside cannot make a line of any length.
std::string shortList(const std::vector<std::string>& items, std::size_t shown = kShownItems);

}  // namespace base
