/*
 * Pins the exact text of usage and help output for small command trees built in each test. Flags
 * go from a command through localFlags and flagRows to formatFlagLines, which lays out the
 * columns; usageText prints flag lines of that layout among its other sections, and helpText puts
 * the description in front. Expected strings are compared whole, so a changed blank or order fails
 * a test.
 */
#include "cli/help.hpp"

#include <gtest/gtest.h>

#include "cli/flags.hpp"
#include "cli/help_command.hpp"
#include "support/commands.hpp"

namespace {

using cli::Command;
using cli::Flag;
using support::command;

// The widest entry, "  -t, --toggle", takes 14 characters and usage begins after three more
// blanks, at offset 17 on both lines. Rows go by flag name, so help comes before toggle though it
// was added later.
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
    // The word in backquotes becomes the name of the flag's value and stays in the sentence
    // without the quotes. "  -o, --output file" is then the widest visible entry at 19 characters,
    // which puts usage and continuation lines at offset 22; the longer hidden name does not count.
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
    // A hidden flag must leave neither a "Flags:" heading nor a [flags] marker behind.
    c.addFlag("secret", 's', "").hidden = true;
    EXPECT_EQ(cli::usageText(cli::FlagSet(c)), "Usage:\n  x\n");
}

TEST(Usage, SectionsInOrderWithWidthsCountingHiddenChildren) {
    auto root = command("app", "the app", false);
    root->aliases = {"a", "ap"};
    root->example = "  app run";
    root->addFlag("verbose", 'v', "talk more").persistent = true;
    root->addChild(command("run", "run it", true));
    // Hidden, yet its 16 characters set the name column: "help" is padded to 16 and one blank
    // follows. Its path of 20 characters does the same for the topic list.
    root->addChild(command("a-very-long-name", "hidden one", true)).hidden = true;
    Command& topic = root->addChild(command("topic", "a help topic", false));
    (void)topic;
    // findChild hands out a pointer to const; the command itself was not created const, so
    // changing it through the cast is allowed.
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

// Only trailing white space goes, the Unicode blanks U+00A0 and U+3000 included; the leading
// indent stays. The short text is used when the long one is empty, not when it is blank.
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
    // Neither runnable nor a parent, so no usage follows the description.
    auto bare = command("x", "just this", false);
    EXPECT_EQ(cli::helpText(cli::FlagSet(*bare)), "just this\n\n");
}

}  // namespace
