/*
 * Adds the completion command to a small tree whose root is called my-tool and checks that the
 * help texts use that name, in the command's opening line and in the fish install example.
 */
#include "cli/completion.hpp"

#include <gtest/gtest.h>

#include "cli/help.hpp"
#include "support/commands.hpp"

namespace {

using cli::Command;
using support::command;

TEST(CompletionCommand, ItsHelpTextsNameTheProgramTheyServe) {
    auto root = command("my-tool", "", false);
    root->addChild(command("run", "run it", true));
    cli::addCompletionCommand(*root);
    const Command* completion = root->findChild("completion");
    ASSERT_NE(completion, nullptr);
    // 72 is the length of the expected first line with its line break, so the text after it may
    // change without failing here.
    EXPECT_EQ(cli::helpText(cli::FlagSet(*completion)).substr(0, 72),
              "Generate the autocompletion script for my-tool for the specified shell.\n");
    const std::string fish = cli::helpText(cli::FlagSet(*completion->findChild("fish")));
    EXPECT_NE(fish.find("\tmy-tool completion fish > ~/.config/fish/completions/my-tool.fish\n"),
              std::string::npos)
        << fish;
}

}  // namespace
