#include "cli/help_flag.hpp"

#include <gtest/gtest.h>

#include "support/commands.hpp"

namespace {

using cli::Command;
using cli::Flag;
using support::command;

TEST(HelpFlag, NamedAfterTheCommandAndLeftOutWhereTheNameIsTaken) {
    auto root = command("app", "", false);
    Command& sub = root->addChild(command("sub", "", true));
    std::optional<Flag> help = cli::helpFlagFor(sub);
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->name, "help");
    EXPECT_EQ(help->usage, "help for sub");
    EXPECT_EQ(help->shorthand, 'h');
    EXPECT_TRUE(sub.flags().empty());  // the tree keeps no help flag

    Command unnamed;
    EXPECT_EQ(cli::helpFlagFor(unnamed)->usage, "help for this command");

    // A taken "h" leaves the help flag without a shorthand.
    Command& hasH = root->addChild(command("h-taken", "", true));
    hasH.addFlag("host", 'h', "");
    EXPECT_EQ(cli::helpFlagFor(hasH)->shorthand, 0);

    // A persistent help flag from above serves as the help flag.
    root->addFlag("help", 'h', "custom").persistent = true;
    Command& other = root->addChild(command("other", "", true));
    EXPECT_FALSE(cli::helpFlagFor(other).has_value());
    EXPECT_EQ(cli::withHelpFlag(other).find("help")->usage, "custom");
}

}  // namespace
