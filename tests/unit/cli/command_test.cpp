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
        {cli::HelpText::literal("a literal, @PROGRAM@ and all"), "a literal, @PROGRAM@ and all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.str(), c.expected);
        EXPECT_FALSE(c.text.empty());
    }
    EXPECT_TRUE(cli::HelpText().empty());
    EXPECT_TRUE(cli::HelpText::literal("").empty());
    EXPECT_TRUE(cli::HelpText::fromTemplate("@PROGRAM@", "").empty());
    EXPECT_FALSE(cli::HelpText::fromTemplate("@PROGRAM@", "x").empty());
}

// Children made on demand: the maker runs once, on the first question that
// needs them, with the command placed in its tree; until then the command is
// available without them.
TEST(Command, ChildrenMadeLaterAreMadeOnceWhenFirstNeeded) {
    static int made = 0;
    made = 0;
    cli::Command root;
    root.use = "app";
    auto group = std::make_unique<cli::Command>();
    group->use = "group";
    group->makeChildrenLater([](const cli::Command& parent) {
        ++made;
        cli::Command::Children children;
        auto leaf = std::make_unique<cli::Command>();
        leaf->use = parent.root().name() + "-leaf";
        leaf->action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
        children.push_back(std::move(leaf));
        return children;
    });
    const cli::Command& g = root.addChild(std::move(group));
    EXPECT_TRUE(g.available());
    EXPECT_EQ(made, 0);
    const cli::Command* leaf = g.findChild("app-leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->path(), "app group app-leaf");
    EXPECT_EQ(g.children().size(), 1U);
    EXPECT_TRUE(g.available());
    EXPECT_EQ(made, 1);
}

}  // namespace
