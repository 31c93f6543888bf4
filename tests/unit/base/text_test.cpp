#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/quote.hpp"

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

TEST(ToLower, MapsEachCodePointBySimpleMapping) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", ""},
        {"Install", "install"},
        {"AZaz09-_", "azaz09-_"},
        {"@[`{", "@[`{"},  // the neighbours of A-Z and a-z
        {"\xc3\x84pfel", "\xc3\xa4pfel"},
        {"\xc3\xa4", "\xc3\xa4"},
        {"\xc3\x9f", "\xc3\x9f"},      // ß has no upper-case form to undo
        {"\xe1\xba\x9e", "\xc3\x9f"},  // U+1E9E capital sharp s
        {"\xce\xa3", "\xcf\x83"},      // Σ -> σ
        {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x83"},  // no final-sigma context
        {"\xc4\xb0", "i"},  // İ: the simple mapping, without U+0307
        {"\xc4\x80\xc4\x81\xc4\x82", "\xc4\x81\xc4\x81\xc4\x83"},  // alternating pairs
        {"\xc7\x85", "\xc7\x86"},                                  // title-case Dž
        {"\xe2\x84\xaa", "k"},                                     // Kelvin sign: shorter
        {"\xc8\xba", "\xe2\xb1\xa5"},                              // U+023A -> U+2C65: longer
        {"\xe2\x85\xab", "\xe2\x85\xbb"},                          // Roman numeral twelve
        {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},                  // Deseret, outside the BMP
        // Invalid bytes pass through; the text around them is still mapped.
        {"A\xffZ", "a\xffz"},
        {"\xc3Z", "\xc3z"},
        {"\xc3\x84\x84", "\xc3\xa4\x84"},
        {"\xed\xa0\x80", "\xed\xa0\x80"},
        {"\xc0\x81", "\xc0\x81"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::toLower(c.in), c.want) << base::quote(c.in);
}

TEST(ShortList, ShowsAFewItemsAndCountsTheRest) {
    using V = std::vector<std::string>;
    EXPECT_EQ(base::shortList(V{}), "");
    EXPECT_EQ(base::shortList(V{"a", "b", "c", "d", "e"}), "a, b, c, d, e");
    EXPECT_EQ(base::shortList(V{"a", "b", "c", "d", "e", "f"}), "a, b, c, d, e and 1 more");
    const V many(100000, "\"x\"");
    EXPECT_EQ(base::shortList(many, 2), "\"x\", \"x\" and 99998 more");
}

}  // namespace
