/*
 * Checks the two kinds of HelpText: plain text, which str() returns unchanged, and a template in
 * which the program's name replaces each @PROGRAM@ mark. One table covers the text produced, and
 * the assertions after it cover emptiness.
 */
#include "cli/command.hpp"

#include <gtest/gtest.h>

namespace {

TEST(HelpText, PlainTextsStayTemplatesGetTheProgramWhenRead) {
    struct Case {
        cli::HelpText text;
        std::string expected;
    };
    const Case cases[] = {
        {"as @PROGRAM@ is", "as @PROGRAM@ is"},
        {std::string("owned"), "owned"},
        {cli::HelpText::fromTemplate("run @PROGRAM@ or @PROGRAM@@ and @PROG@", "my-app"),
         "run my-app or my-app@ and @PROG@"},
        // The name is put in as it is, never read as a template itself.
        {cli::HelpText::fromTemplate("@PROGRAM@!", "@PROGRAM@"), "@PROGRAM@!"},
        {cli::HelpText::fromTemplate("fixed", ""), "fixed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.str(), c.expected);
        EXPECT_FALSE(c.text.empty());
    }
    EXPECT_TRUE(cli::HelpText().empty());
    // empty() judges the finished text, not the template: a lone mark with an empty name leaves
    // nothing, while the name "x" leaves one character.
    EXPECT_TRUE(cli::HelpText::fromTemplate("@PROGRAM@", "").empty());
    EXPECT_FALSE(cli::HelpText::fromTemplate("@PROGRAM@", "x").empty());
}

}  // namespace
