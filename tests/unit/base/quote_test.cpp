#include "base/quote.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

namespace {

using namespace std::string_literals;

struct Case {
    std::string in;
    std::string want;
};

const Case kQuoteCases[] = {
    // ASCII: quotes, backslashes and the named escapes.
    {"", R"("")"},
    {"install", R"("install")"},
    {" ~", R"(" ~")"},
    {R"(a"b\c)", R"("a\"b\\c")"},
    {"it's", R"("it's")"},
    {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
    // The other control bytes, at the edges of their ranges, and DEL.
    {"\0"s, R"("\x00")"},
    {"\x06", R"("\x06")"},
    {"\x0e", R"("\x0e")"},
    {"\x1b[0m", R"("\x1b[0m")"},
    {"\x1f", R"("\x1f")"},
    {"\x7f", R"("\x7f")"},
    // Printable multi-byte text is kept, from the smallest of each length.
    {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    {"\xe6\x97\xa5\xe6\x9c\xac", "\"\xe6\x97\xa5\xe6\x9c\xac\""},
    {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
    {"\xe0\xa0\x80", "\"\xe0\xa0\x80\""},
    {"\xf0\x90\x80\x80", "\"\xf0\x90\x80\x80\""},
    {"\xcc\x80", "\"\xcc\x80\""},  // U+0300, a combining mark
    // Non-printable code points: C1 controls, spaces other than U+0020,
    // format characters, separators, private use, unassigned.
    {"\xc2\x80", R"("\u0080")"},
    {"\xc2\x9f", R"("\u009f")"},
    {"\xc2\xa0", R"("\u00a0")"},
    {"\xc2\xad", R"("\u00ad")"},
    {"\xe2\x80\x8b", R"("\u200b")"},
    {"\xe2\x80\xa8", R"("\u2028")"},
    {"\xe3\x80\x80", R"("\u3000")"},
    {"\xef\xbb\xbf"
     "x",
     R"("\ufeffx")"},
    {"\xee\x80\x80", R"("\ue000")"},
    {"\xcd\xb8", R"("\u0378")"},
    {"\xed\x9f\xbf", R"("\ud7ff")"},
    {"\xef\xbf\xbf", R"("\uffff")"},
    {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
    {"\xf3\xb0\x80\x80", R"("\U000f0000")"},
    {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
    // Invalid UTF-8: each bad byte is escaped and decoding resumes after it.
    {"a\x80"
     "b",
     R"("a\x80b")"},
    {"\xbf\xbf", R"("\xbf\xbf")"},
    {"\xe6\x97", R"("\xe6\x97")"},
    {"\xe6\x97x", R"("\xe6\x97x")"},
    {"\xe6\xc3\xa9", "\"\\xe6\xc3\xa9\""},
    {"\xf0\x9f\x98", R"("\xf0\x9f\x98")"},
    {"\xc0\xaf", R"("\xc0\xaf")"},
    {"\xc1\xbf", R"("\xc1\xbf")"},
    {"\xe0\x9f\xbf", R"("\xe0\x9f\xbf")"},
    {"\xf0\x8f\xbf\xbf", R"("\xf0\x8f\xbf\xbf")"},
    {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
    {"\xed\xbf\xbf", R"("\xed\xbf\xbf")"},
    {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
    {"\xf5\x80\x80\x80", R"("\xf5\x80\x80\x80")"},
    {"\xfe\xff", R"("\xfe\xff")"},
};

TEST(Quote, EscapesWhatIsNotPrintable) {
    for (const Case& c : kQuoteCases) EXPECT_EQ(base::quote(c.in), c.want);
}

// A sequence cut short by the end of the view must not be completed from
// the bytes that follow it in memory.
TEST(Quote, DecodesNoFurtherThanTheView) {
    const std::string_view whole = "\xc3\xa9\xe6\x97\xa5";
    EXPECT_EQ(base::quote(whole.substr(0, 1)), R"("\xc3")");
    EXPECT_EQ(base::quote(whole.substr(0, 4)), "\"\xc3\xa9\\xe6\\x97\"");
    EXPECT_EQ(base::toLower(whole.substr(0, 4)), "\xc3\xa9\xe6\x97");
}

TEST(QuoteByte, IsACharacterLiteral) {
    const struct {
        unsigned char in;
        std::string want;
    } cases[] = {
        {'t', "'t'"},        {'=', "'='"},        {' ', "' '"},        {'\'', R"('\'')"},
        {'"', R"('"')"},     {'\\', R"('\\')"},   {'\n', R"('\n')"},   {'\a', R"('\a')"},
        {'\r', R"('\r')"},   {0x00, R"('\x00')"}, {0x1f, R"('\x1f')"}, {0x7f, R"('\x7f')"},
        {0x80, R"('\x80')"}, {0xc3, R"('\xc3')"}, {0xff, R"('\xff')"},
    };
    for (const auto& c : cases) EXPECT_EQ(base::quoteByte(c.in), c.want) << int{c.in};
}

TEST(QuoteList, BackQuotesWhatItCan) {
    const struct {
        std::vector<std::string> in;
        std::string want;
    } cases[] = {
        {{}, "[]"},
        {{"nope"}, "[`nope`]"},
        {{"nope", "more"}, "[`nope` `more`]"},
        {{""}, "[``]"},
        {{"a b", R"(a"b\c)"}, R"([`a b` `a"b\c`])"},
        {{"a\tb"}, "[`a\tb`]"},
        {{"caf\xc3\xa9"}, "[`caf\xc3\xa9`]"},
        // Non-printable is not enough to give up the back quotes.
        {{"\xc2\xa0", "\xc2\x85", "\xe2\x80\x8b"}, "[`\xc2\xa0` `\xc2\x85` `\xe2\x80\x8b`]"},
        // These are.
        {{"a`b"}, R"(["a`b"])"},
        {{"ok", "a`b"}, R"([`ok` "a`b"])"},
        {{"a\nb"}, R"(["a\nb"])"},
        {{"\0"s}, R"(["\x00"])"},
        {{"\x1f"}, R"(["\x1f"])"},
        {{"\x7f"}, R"(["\x7f"])"},
        {{"\xef\xbb\xbfx"}, R"(["\ufeffx"])"},
        {{"a\xff"}, R"(["a\xff"])"},
        {{"\xed\xa0\x80"}, R"(["\xed\xa0\x80"])"},
    };
    for (const auto& c : cases) EXPECT_EQ(base::quoteList(c.in), c.want);
}

}  // namespace

namespace {

TEST(ShellQuote, PastesAsExactlyTheWord) {
    const Case cases[] = {
        {"foo-1.0-1-x86_64.pkg.tar.zst", "foo-1.0-1-x86_64.pkg.tar.zst"},
        {"lib32-gcc+libs@2:1.0_r1", "lib32-gcc+libs@2:1.0_r1"},
        {"a=b", "a=b"},
        {"=cmd", "'=cmd'"},
        {"", "''"},
        {"~", "'~'"},
        {"a b", "'a b'"},
        {"oddext-1.0-1-any.pkg.tar;touch${IFS}PWNED;.tar",
         "'oddext-1.0-1-any.pkg.tar;touch${IFS}PWNED;.tar'"},
        {"$(id)`id`\"", "'$(id)`id`\"'"},
        {"it's", "'it'\\''s'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"a\x1b[2Jb", "$'a\\x1b[2Jb'"},
        {"x\xe2\x80\xae'\\", "$'x\\xe2\\x80\\xae\\x27\\x5c'"},
        {"bad\xff", "$'bad\\xff'"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::shellQuote(c.in), c.want) << c.in;
    EXPECT_EQ(base::shellCommand({"sudo", "pacman", "-U", "--", "a b"}), "sudo pacman -U -- 'a b'");
}

// Operands from outside: "--" only where one could pass for an option.
TEST(ShellQuote, EndsTheOptionsBeforeAnOperandThatLooksLikeOne) {
    EXPECT_EQ(base::shellCommand({"gpg", "--recv-keys"}, {"ABCD", "EF01"}),
              "gpg --recv-keys ABCD EF01");
    EXPECT_EQ(base::shellCommand({"pacman", "-S"}, {"a", "--overwrite=*"}),
              "pacman -S -- a '--overwrite=*'");
    EXPECT_EQ(base::shellCommand({"pacman", "-S"}, {""}), "pacman -S ''");
}

}  // namespace
