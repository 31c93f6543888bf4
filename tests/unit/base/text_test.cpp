#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every white space character beyond ASCII, in its UTF-8 form.
const char* const kWideSpaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
                                   "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                   "\u2007", "\u2008", "\u2009", "\u200a", "\u2028",
                                   "\u2029", "\u202f", "\u205f", "\u3000"};

TEST(Trim, EveryWhiteSpaceCharacterGoesAtEitherEnd) {
    for (const char* w : kWideSpaces) {
        const std::string padded = std::string(w) + " \t" + w + "a" + w + "b" + w + "\n\v\f\r" + w;
        EXPECT_EQ(base::trimSpace(padded), std::string("a") + w + "b") << padded;
        EXPECT_EQ(base::trimRightSpace(padded), std::string(w) + " \t" + w + "a" + w + "b")
            << padded;
    }
}

TEST(Trim, OtherBytesStay) {
    struct Case {
        std::string text, trimmed, right;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\n ", "", ""},
        {"plain", "plain", "plain"},
        {" a b ", "a b", " a b"},
        // Look-alikes: U+200B and U+FEFF are not white space, nor are
        // truncated, stray or overlong forms of the real ones.
        {"\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b"},
        {"\ufeffx\ufeff", "\ufeffx\ufeff", "\ufeffx\ufeff"},
        {"\x80x\xa0", "\x80x\xa0", "\x80x\xa0"},
        {"\xe3\x80x\xe3\x80", "\xe3\x80x\xe3\x80", "\xe3\x80x\xe3\x80"},
        {"\xe0\x80\xa0x\xc0\xa0", "\xe0\x80\xa0x\xc0\xa0", "\xe0\x80\xa0x\xc0\xa0"},
        {"\xa0 x \xc2", "\xa0 x \xc2", "\xa0 x \xc2"},
        {"\xc3\xa9 ", "\xc3\xa9", "\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::trimSpace(c.text), c.trimmed) << c.text;
        EXPECT_EQ(base::trimRightSpace(c.text), c.right) << c.text;
    }
}

}  // namespace
