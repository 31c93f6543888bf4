// The quoting forms that error messages use. All functions are pure and
// locale-independent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

/// A double-quoted string literal: `"` and `\` get a backslash; bytes 7..13
/// become \a \b \t \n \v \f \r; other bytes below 32, 127 and every byte that
/// is not part of valid UTF-8 become \xNN (lower-case hex); other
/// non-printable characters become \uNNNN or \UNNNNNNNN; printable characters
/// (non-ASCII ones included) are written as they are.
std::string quote(std::string_view s);

/// A single-quoted character literal for one byte, with the same escapes as
/// quote() and `'` escaped in place of `"`: 't' -> `'t'`, '\n' -> `'\n'`. A
/// byte outside ASCII is not a character on its own, so it is shown as
/// `'\xNN'`.
std::string quoteByte(unsigned char b);

/// The list form used by "Unknown help topic": "[" + items joined by " " +
/// "]", each item in back quotes, or in quote() form when it cannot be
/// back-quoted (it contains a back quote, a control character other than
/// tab, DEL, U+FEFF, or invalid UTF-8).
std::string quoteList(const std::vector<std::string>& items);

/// One word of a command line for the user to paste into a shell, meaning
/// exactly `s`: as it is when it is not empty and holds only letters,
/// digits and `@+,./:_-` (and `=` past its first character: zsh expands a
/// leading one), otherwise in single quotes, each `'` written as `'\''`. A
/// word holding a character that is not printable (a control or bidi code) or
/// bytes that are not valid UTF-8 would act on the terminal when printed, so it is written as
/// `$'...'` with those bytes (and `'`, `\`) escaped as \xNN (bash, zsh and ksh read it).
std::string shellQuote(std::string_view s);

/// shellQuote() of each word, joined by single spaces.
std::string shellCommand(const std::vector<std::string>& words);

/// shellCommand() of `words` followed by `operands` (file names, keys: words
/// from outside), with "--" between them when an operand begins with "-",
/// so that the command cannot take one of them for an option.
std::string shellCommand(const std::vector<std::string>& words,
                         const std::vector<std::string>& operands);

}  // namespace base
