/*
 * Checks when a help command joins a command tree: a root without children gets none, while a root
 * with children gets one as its last child.
 */
#include "cli/help_command.hpp"

#include <gtest/gtest.h>

#include "support/commands.hpp"

namespace {

using cli::Command;
using cli::Flag;
using support::command;

TEST(HelpCommand, AddedOnlyToARootWithChildrenAndAlwaysLast) {
    auto lonely = command("app", "", false);
    cli::addHelpCommand(*lonely);
    EXPECT_TRUE(lonely->children().empty());

    auto root = command("app", "", false);
    root->addChild(command("one", "", true));
    root->addChild(command("two", "", true));
    cli::addHelpCommand(*root);
    ASSERT_EQ(root->children().size(), 3u);
    // Addresses are compared, so helpCommand has to point at the very node in the child list.
    EXPECT_EQ(root->children().back().get(), root->helpCommand);
    EXPECT_EQ(root->helpCommand->longDesc,
              "Help provides help for any command in the application.\n"
              "Simply type app help [path to command] for full details.");
}

}  // namespace
