#include "cli/help.hpp"

#include <gtest/gtest.h>

#include "cli/completion.hpp"
#include "cli/flags.hpp"
#include "cli/help_command.hpp"
#include "cli/help_flag.hpp"

namespace {

using cli::Command;
using cli::Flag;

std::unique_ptr<Command> command(const std::string& use, const std::string& shortDesc,
                                 bool runnable) {
    auto c = std::make_unique<Command>();
    c->use = use;
    c->shortDesc = shortDesc;
    if (runnable)
        c->action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
    return c;
}

TEST(FlagLines, AlignsUsageTwoPastTheWidestColumn) {
    Command c;
    c.addFlag("toggle", 't', "Help message for toggle");
    c.addFlag("help", 'h', "help for velk");
    EXPECT_EQ(cli::formatFlagLines(cli::flagRows(cli::localFlags(c))),
              "  -h, --help     help for velk\n"
              "  -t, --toggle   Help message for toggle\n");

    Command bash;
    bash.addFlag("no-descriptions", 0, "disable completion descriptions");
    bash.addFlag("help", 'h', "help for bash");
    EXPECT_EQ(cli::formatFlagLines(cli::flagRows(cli::localFlags(bash))),
              "  -h, --help              help for bash\n"
              "      --no-descriptions   disable completion descriptions\n");
}

TEST(FlagLines, ValueNamesDefaultsContinuationLinesAndHiddenFlags) {
    Command c;
    c.addFlag("output", 'o', "write to `file` instead");
    c.addFlag("color", 0, "use colour").defaultValue = true;
    c.addFlag("multi", 'm', "first line\nsecond line");
    c.addFlag("zzz-very-long-hidden-name", 0, "never shown").hidden = true;
    EXPECT_EQ(cli::formatFlagLines(cli::flagRows(cli::localFlags(c))),
              "      --color         use colour (default true)\n"
              "  -m, --multi         first line\n"
              "                      second line\n"
              "  -o, --output file   write to file instead\n");
}

TEST(FlagLines, AllHiddenGivesNoFlagsSection) {
    Command c;
    c.use = "x";
    c.action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
        return std::nullopt;
    };
    c.addFlag("secret", 's', "").hidden = true;
    EXPECT_EQ(cli::usageText(cli::FlagSet(c)), "Usage:\n  x\n");
}

TEST(Usage, SectionsInOrderWithWidthsCountingHiddenChildren) {
    auto root = command("app", "the app", false);
    root->aliases = {"a", "ap"};
    root->example = "  app run";
    root->addFlag("verbose", 'v', "talk more").persistent = true;
    root->addChild(command("run", "run it", true));
    root->addChild(command("a-very-long-name", "hidden one", true)).hidden = true;
    Command& topic = root->addChild(command("topic", "a help topic", false));
    (void)topic;
    Command& run = const_cast<Command&>(*root->findChild("run"));
    run.addFlag("fast", 'f', "go fast");
    cli::addHelpCommand(*root);

    EXPECT_EQ(cli::usageText(cli::FlagSet(*root)),
              "Usage:\n"
              "  app [command]\n"
              "\n"
              "Aliases:\n"
              "  app, a, ap\n"
              "\n"
              "Examples:\n"
              "  app run\n"
              "\n"
              "Available Commands:\n"
              "  help             Help about any command\n"
              "  run              run it\n"
              "\n"
              "Flags:\n"
              "  -v, --verbose   talk more\n"
              "\n"
              "Additional help topics:\n"
              // Paths are padded to the longest child path, hidden ones included.
              "  app topic            a help topic\n"
              "\n"
              "Use \"app [command] --help\" for more information about a command.\n");

    EXPECT_EQ(cli::usageText(cli::FlagSet(run)),
              "Usage:\n"
              "  app run [flags]\n"
              "\n"
              "Flags:\n"
              "  -f, --fast   go fast\n"
              "\n"
              "Global Flags:\n"
              "  -v, --verbose   talk more\n");
}

TEST(Usage, FlagsMarkerOnlyWhenAVisibleFlagExistsAndNotAlreadyThere) {
    auto root = command("app", "", false);
    Command& plain = root->addChild(command("plain", "", true));
    EXPECT_EQ(cli::usageText(cli::FlagSet(plain)), "Usage:\n  app plain\n");
    Command& marked = root->addChild(command("marked [flags] [x]", "", true));
    marked.addFlag("f", 'f', "");
    EXPECT_EQ(cli::usageText(cli::FlagSet(marked)),
              "Usage:\n  app marked [flags] [x]\n\nFlags:\n  -f, --f\n");
    Command& off = root->addChild(command("off", "", true));
    off.addFlag("f", 'f', "");
    off.disableFlagsInUseLine = true;
    EXPECT_EQ(cli::usageText(cli::FlagSet(off)), "Usage:\n  app off\n\nFlags:\n  -f, --f\n");
}

TEST(HelpText, DescriptionIsTrimmedAndFallsBackToTheShortOne) {
    struct Case {
        std::string shortDesc, longDesc, expected;
    };
    const Case cases[] = {
        {"short", "", "short\n\nUsage:\n  x\n"},
        {"short", "long\n\n \t", "long\n\nUsage:\n  x\n"},
        {"short", "  indented\nlines\u00a0\u3000", "  indented\nlines\n\nUsage:\n  x\n"},
        {"short", " \n", "Usage:\n  x\n"},  // blank long description hides the short one
        {"", "", "Usage:\n  x\n"},
    };
    for (const Case& c : cases) {
        auto cmd = command("x", c.shortDesc, true);
        cmd->longDesc = c.longDesc;
        EXPECT_EQ(cli::helpText(cli::FlagSet(*cmd)), c.expected) << c.longDesc;
    }
    auto bare = command("x", "just this", false);
    EXPECT_EQ(cli::helpText(cli::FlagSet(*bare)), "just this\n\n");
}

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

TEST(HelpCommand, AddedOnlyToARootWithChildrenAndAlwaysLast) {
    auto lonely = command("app", "", false);
    cli::addHelpCommand(*lonely);
    EXPECT_TRUE(lonely->children().empty());

    auto root = command("app", "", false);
    root->addChild(command("one", "", true));
    root->addChild(command("two", "", true));
    cli::addHelpCommand(*root);
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children().back().get(), root->helpCommand);
    EXPECT_EQ(root->helpCommand->longDesc,
              "Help provides help for any command in the application.\n"
              "Simply type app help [path to command] for full details.");
}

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
    EXPECT_TRUE(cli::HelpText::fromTemplate("@PROGRAM@", "").empty());
    EXPECT_FALSE(cli::HelpText::fromTemplate("@PROGRAM@", "x").empty());
}

TEST(HelpText, TheBuiltInsNameTheProgramTheyServe) {
    auto root = command("my-tool", "", false);
    root->addChild(command("run", "run it", true));
    cli::addHelpCommand(*root);
    cli::addCompletionCommand(*root);
    const Command* completion = root->findChild("completion");
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(cli::helpText(cli::FlagSet(*completion)).substr(0, 72),
              "Generate the autocompletion script for my-tool for the specified shell.\n");
    const std::string fish = cli::helpText(cli::FlagSet(*completion->findChild("fish")));
    EXPECT_NE(fish.find("\tmy-tool completion fish > ~/.config/fish/completions/my-tool.fish\n"),
              std::string::npos)
        << fish;
}

}  // namespace
