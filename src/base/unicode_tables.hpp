// Generated Unicode tables behind base::isPrint() and base::toLower().
//
// The data lives in unicode_tables.cpp, written by tools/gen_unicode_tables.py
// (see its header for how to regenerate). Every table is a constant array,
// sorted by code point with disjoint entries, so that lookups can
// binary-search it and nothing runs at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base::unicode {

/// The inclusive code point range lo..hi.
struct PrintRange {
    char32_t lo;
    char32_t hi;
};

/// A run of the simple lower-case mapping: the code points lo, lo + stride,
/// ... up to hi lower-case to themselves plus delta. With stride 2 the code
/// points in between have no mapping.
struct LowerRun {
    char32_t lo;
    char32_t hi;
    std::int32_t delta;
    std::uint32_t stride;
};

/// The printable code points: general category L*, M*, N*, P*, S*, and U+0020.
extern const PrintRange kPrintRanges[];
extern const std::size_t kPrintRangeCount;

/// Every code point whose simple lower-case mapping is not itself.
extern const LowerRun kLowerRuns[];
extern const std::size_t kLowerRunCount;

}  // namespace base::unicode
