#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The decoder reads one sequence, and never a byte past the view: the man
// pages and quoting both step through text with it.
TEST(DecodeUtf8, OneWellFormedSequenceOrLengthZero) {
    const struct {
        std::string_view in;
        char32_t cp;
        std::size_t len;
    } cases[] = {
        {"a", U'a', 1},
        {"\xc3\xa9x", 0xe9, 2},
        {"\xe2\x82\xac", 0x20ac, 3},
        {"\xf0\x9f\x98\x80", 0x1f600, 4},
        {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
        {"\x80", 0, 0},              // a stray continuation byte
        {"\xc0\x81", 0, 0},          // overlong
        {"\xe0\x80\xaf", 0, 0},      // overlong
        {"\xed\xa0\x80", 0, 0},      // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xff", 0, 0},
        {"\xe2\x82", 0, 0},                           // truncated
        {std::string_view("\xe2\x82\xac", 2), 0, 0},  // the rest lies beyond the view
    };
    for (const auto& c : cases) {
        const base::Decoded d = base::decodeUtf8(c.in);
        EXPECT_EQ(d.len, c.len) << testing::PrintToString(std::string(c.in));
        if (c.len) {
            EXPECT_EQ(d.cp, c.cp) << testing::PrintToString(std::string(c.in));
        }
    }
}

TEST(IsPrint, FollowsTheGeneralCategory) {
    const struct {
        char32_t c;
        bool want;
    } cases[] = {
        {0x20, true},      {0x7e, true},        {0x1f, false},    {0x7f, false},
        {0x80, false},     {0x9f, false},       {0xa0, false},    {0xa1, true},
        {0xad, false},     {0x300, true},       {0x378, false},   {0x1680, false},
        {0x200b, false},   {0x2028, false},     {0x2029, false},  {0x216b, true},
        {0x3000, false},   {0x4e00, true},      {0xd7fb, true},   {0xd7ff, false},
        {0xd800, false},   {0xdfff, false},     {0xe000, false},  {0xf8ff, false},
        {0xfeff, false},   {0xfffd, true},      {0xffff, false},  {0x10000, true},
        {0x1f600, true},   {0xe0001, false},    {0xf0000, false}, {0x10ffff, false},
        {0x110000, false}, {0xffffffff, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::isPrint(c.c), c.want) << std::hex << std::uint32_t{c.c};
}

}  // namespace
