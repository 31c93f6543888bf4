/*
 * Runs whole command lines through cli::execute and compares the two output streams, the returned
 * failure and the list of actions that ran. Program holds all of these together: its constructor
 * replaces the sample tree's actions with recording ones, and tree() adds the built-in commands on
 * first use. A test therefore adds its own commands before it calls tree() or run(). The last
 * tests send many lines to one tree and compare with a fresh tree or with the flags' defaults,
 * since a run must leave nothing behind in the tree.
 */
#include "cli/dispatch.hpp"

#include <gtest/gtest.h>

#include "cli/help.hpp"
#include "cli/help_command.hpp"
#include "cli/help_flag.hpp"
#include "support/commands.hpp"
#include "support/ostream_output.hpp"

namespace {

using cli::Args;
using cli::Command;

// A program shaped like velk: two runnable children, a group with a
// runnable child, a hidden command and a flag. Each Program is a fresh tree.
struct Program {
    std::unique_ptr<Command> root = support::sampleTree();
    std::vector<std::string> ran;
    support::Captured out, err;
    // Built from out and err, so it must be declared after them: members are initialised in
    // declaration order. The lookup function answers with an empty string for any name, which
    // keeps the real environment out of the results.
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};

    // An action that notes the path it ran, the word it was called by, and
    // its positional arguments.
    cli::Action recorder() {
        // The action captures `this`, so the Program must outlive every run of its tree and stay
        // at its address.
        return [this](const cli::Invocation& run, cli::Io&) -> std::optional<cli::Error> {
            std::string line = run.command->path();
            // The calling word is noted only when it differs from the name: an alias gives "prog
            // install as add [x]", the name itself "prog install [y]". The brackets keep an empty
            // argument visible as [].
            if (run.calledAs != run.command->name()) line += " as " + run.calledAs;
            for (const auto& a : run.args) line += " [" + a + "]";
            ran.push_back(line);
            return std::nullopt;
        };
    }
    void record(Command& c) {
        // Commands without an action are left without one. They must go on showing help when
        // called, and a recorder would make them runnable.
        if (c.action) c.action = recorder();
        for (const auto& child : c.children()) record(*child);
    }
    // Returns the command inside the tree, so a test can still replace its action or switch off
    // flag parsing before the first run.
    Command& add(Command& parent, const std::string& use) {
        Command& c = parent.addChild(support::command(use, use + " it"));
        c.action = recorder();
        return c;
    }
    Program() { record(*root); }
    // The built-ins come once, after every command a test adds.
    const Command& tree() {
        // The guard is needed because run() calls tree() each time; without it a second run would
        // add help and completion again.
        if (!built) cli::addBuiltIns(*root);
        built = true;
        return *root;
    }
    // Reduces the outcome to an exit status: an error from execute gives 1, none gives 0.
    int run(const Args& args) { return cli::execute(tree(), args, io) ? 1 : 0; }
    bool built = false;
};

// The test framework constructs a new object for each test, so the tree, the streams and the
// record start out fresh.
struct Tree : testing::Test, Program {};

TEST_F(Tree, ResolvesOneCommandWordPerLevelAndKeepsFlagsInPlace) {
    struct Case {
        Args args;
        std::string ran;
    };
    // Once a command without children is selected, further words are arguments, even its own name.
    // In "-h --help=false x" the later value wins, so the action runs with [x] and no help is
    // shown.
    const Case cases[] = {
        {{"install"}, "prog install"},
        {{"install", "a", "b"}, "prog install [a] [b]"},
        {{"install", "install"}, "prog install [install]"},
        {{"install", "--", "-x"}, "prog install [-x]"},
        {{"group", "leaf", "x"}, "prog group leaf [x]"},
        {{"install", "-h", "--help=false", "x"}, "prog install [x]"},
        {{"install", "", "-"}, "prog install [] [-]"},
    };
    for (const Case& c : cases) {
        Program p;
        EXPECT_EQ(p.run(c.args), 0) << p.err.str();
        // Must stop the test when it fails, because the next line reads the first element.
        ASSERT_EQ(p.ran.size(), 1u) << testing::PrintToString(c.args);
        EXPECT_EQ(p.ran[0], c.ran);
    }
}

TEST_F(Tree, ReportsAResolutionFailureWithAPointerToHelp) {
    // A misspelt name at the root is an error with a suggestion and a pointer to --help, not the
    // full usage that the next test expects for a bad flag.
    EXPECT_EQ(run({"instal"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "Error: unknown command \"instal\" for \"prog\"\n\nDid you mean this?\n\tinstall\n\n"
              "Run 'prog --help' for usage.\n");
}

TEST_F(Tree, ReportsOtherFailuresWithTheUsageOfTheResolvedCommand) {
    EXPECT_EQ(run({"install", "--bogus"}), 1);
    EXPECT_EQ(out.str(), "");
    // The tree's own `install` has no help flag. withHelpFlag supplies it as a run does, so the
    // expected usage lists -h, --help too.
    EXPECT_EQ(err.str(), "Error: unknown flag: --bogus\n" +
                             cli::usageText(cli::withHelpFlag(*root->findChild("install"))) + "\n");
    // The flags are parsed before the action, so a bad one keeps it from running.
    EXPECT_TRUE(ran.empty());
}

TEST(Failures, EachReportedOnceAsItAsks) {
    const std::string failUsage =
        "Usage:\n"
        "  prog fail [flags]\n"
        "\n"
        "Flags:\n"
        "  -h, --help   help for fail\n";
    struct Case {
        Args args;
        std::string err;
    };
    const Case cases[] = {
        {{"fail"}, "Error: it broke\n" + failUsage + "\n"},
        {{"fail", "x"}, "Error: no args please\n" + failUsage + "\n"},
        {{"fail", "quiet"}, "Error: said once\n"},
        {{"fail", "hint"}, "Error: see help\nRun 'prog fail --help' for usage.\n"},
    };
    for (const Case& c : cases) {
        Program p;
        Command& failing = p.add(*p.root, "fail");
        // Covers the three ways to report: an Error with only a message prints the usage as well,
        // MessageOnly prints just the message, and HelpHint adds the line pointing to --help.
        failing.action = [](const cli::Invocation& run, cli::Io&) -> std::optional<cli::Error> {
            const Args& a = run.args;
            if (a.empty()) return cli::Error{"it broke"};
            if (a[0] == "quiet") return cli::Error{"said once", cli::Error::Report::MessageOnly};
            return cli::Error{"see help", cli::Error::Report::HelpHint};
        };
        // Runs before the action and can stop it: for `x` the output is "no args please", although
        // the action would have answered "see help". The words quiet and hint are let through to
        // reach their branches there.
        failing.argsCheck = [](const Command&, const Args& a) -> std::optional<cli::Error> {
            if (a.empty() || a[0] == "quiet" || a[0] == "hint") return std::nullopt;
            return cli::Error{"no args please"};
        };
        // Calls execute directly because the failure must also be returned to the caller after it
        // has been printed.
        std::optional<cli::Error> failure = cli::execute(p.tree(), c.args, p.io);
        ASSERT_TRUE(failure.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(p.out.str(), "") << testing::PrintToString(c.args);
        EXPECT_EQ(p.err.str(), c.err) << testing::PrintToString(c.args);
    }
}

TEST(Help, RequestsAndCommandsWithoutActionShowHelp) {
    // The sample tree's `secret` is hidden and appears nowhere. `idle` has neither action nor
    // children, so it is listed as a help topic and not as a command. The commands are in name
    // order, unlike the order they were added in.
    const std::string rootHelp =
        "Usage:\n"
        "  prog [command]\n"
        "\n"
        "Available Commands:\n"
        "  completion  Generate the autocompletion script for the specified shell\n"
        "  group       group it\n"
        "  help        Help about any command\n"
        "  install     install it\n"
        "  uninstall   uninstall it\n"
        "\n"
        "Flags:\n"
        "  -h, --help     help for prog\n"
        "  -t, --toggle   toggle\n"
        "\n"
        "Additional help topics:\n"
        "  prog idle       idle it\n"
        "\n"
        "Use \"prog [command] --help\" for more information about a command.\n";
    const std::string groupHelp =
        "group it\n"
        "\n"
        "Usage:\n"
        "  prog group [command]\n"
        "\n"
        "Available Commands:\n"
        "  leaf        leaf it\n"
        "\n"
        "Flags:\n"
        "  -h, --help   help for group\n"
        "\n"
        "Use \"prog group [command] --help\" for more information about a command.\n";
    const std::string installHelp =
        "install it\n"
        "\n"
        "Usage:\n"
        "  prog install [flags]\n"
        "\n"
        "Flags:\n"
        "  -h, --help   help for install\n";
    struct Case {
        Args args;
        std::string out;
    };
    // An unknown word below `group` shows the group's help and succeeds, while at the root it is
    // an error. An empty word at the root counts as no command at all.
    const Case cases[] = {
        {{}, rootHelp},
        {{"-t"}, rootHelp},
        {{"--help"}, rootHelp},
        {{""}, rootHelp},
        {{"group"}, groupHelp},
        {{"group", "nope"}, groupHelp},
        {{"install", "x", "--help"}, installHelp},
    };
    for (const Case& c : cases) {
        Program p;
        EXPECT_EQ(p.run(c.args), 0) << testing::PrintToString(c.args);
        EXPECT_EQ(p.out.str(), c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(p.err.str(), "") << testing::PrintToString(c.args);
        // No action may have run, not even for "install x --help", where the help request comes
        // after an argument.
        EXPECT_TRUE(p.ran.empty());
    }
}

TEST_F(Tree, TheRunKnowsTheWordThatSelectedItsCommand) {
    // findChild returns a pointer to const, but the command was created non-const, so changing it
    // through the cast is defined. The alias has to be there before the first run.
    const_cast<Command*>(root->findChild("install"))->aliases = {"add"};
    EXPECT_EQ(run({"add", "x"}), 0);
    EXPECT_EQ(run({"install", "y"}), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"prog install as add [x]", "prog install [y]"}));
}

TEST_F(Tree, FlagParsingCanBeSwitchedOff) {
    Command& raw = add(*root, "raw");
    // With parsing off, all words after `raw` become arguments, in order. Even --help and "--"
    // lose their meaning, so no help is shown and the separator is kept.
    raw.disableFlagParsing = true;
    EXPECT_EQ(run({"raw", "--help", "-x", "--", "y"}), 0) << err.str();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "prog raw [--help] [-x] [--] [y]");
}

// The names of every command below `c`, depth first, and its flags: what a
// run could have changed.
std::string shape(const Command& c) {
    // Children are nested in the parentheses, as in "group(leaf())", and a flag shows its default,
    // as in "toggle=0". A help flag or request command left behind by a run would therefore change
    // the string.
    std::string s = c.use + "(";
    for (const cli::Flag& f : c.flags()) s += f.name + (f.defaultValue ? "=1 " : "=0 ");
    for (const auto& child : c.children()) s += shape(*child);
    return s + ")";
}

TEST_F(Tree, BuiltInsComeOnceAndNoRunChangesTheTree) {
    const std::string once = shape(tree());
    EXPECT_EQ(once,
              "prog(toggle=0 install()uninstall()group(leaf())secret()idle()help [command]()"
              "completion(bash(no-descriptions=0 )zsh(no-descriptions=0 )"
              "fish(no-descriptions=0 )powershell(no-descriptions=0 )))");
    // The lines are chosen to touch what could stick: a completion request, a flag that is set,
    // and help, which selects another command.
    for (const Args& args : {Args{"__complete", ""}, Args{"-t"}, Args{"help", "install"},
                             Args{"completion", "bash", "--no-descriptions"}, Args{"install"}})
        run(args);
    EXPECT_EQ(shape(*root), once);
}

// One tree, built once, serves line after line: each prints what a fresh
// tree prints for it alone. Nothing of an earlier run (flag values, set
// marks, the name a command was called by, the request command, the streams
// it wrote to) is left over.
TEST(RepeatedDispatch, EachLineOnOneTreeAsOnAFreshOne) {
    // The order matters, because a leftover shows only in a later line. "completion bash" follows
    // the same command with --no-descriptions, and plain "install" lines follow ones that set
    // --toggle or asked for help.
    const Args lines[] = {
        {"help", "--help"},
        {"help", "install"},
        {"install", "--help"},
        {"install", "x"},
        {"-t"},
        {"__complete", ""},
        {"--toggle=false"},
        {"__complete", "-"},
        {"__completeNoDesc", ""},
        {"__complete", ""},
        {"help", "__complete"},
        {"completion", "bash", "--no-descriptions"},
        {"completion", "bash"},
        {"__complete", "-h", ""},
        {"__complete", ""},
        {"-t", "install", "x"},
        {"install", "y"},
    };
    Program used;
    const Command& tree = used.tree();
    for (const Args& line : lines) {
        Program fresh;
        const int freshStatus = fresh.run(line);
        // Each run on the used tree writes to streams of its own.
        support::Captured out, err;
        cli::Io io{out, err, used.io.getenv};
        // The recorder appends to one vector across runs, so it is emptied to hold this line's
        // entries only, like the fresh tree's.
        used.ran.clear();
        // Calls execute and not used.run(), which would write to the streams inside `used`, where
        // output of earlier lines would pile up.
        const bool failed = cli::execute(tree, line, io).has_value();
        const std::string what = testing::PrintToString(line);
        EXPECT_EQ(out.str(), fresh.out.str()) << what;
        EXPECT_EQ(err.str(), fresh.err.str()) << what;
        EXPECT_EQ(failed ? 1 : 0, freshStatus) << what;
        EXPECT_EQ(used.ran, fresh.ran) << what;
    }
}

TEST(RepeatedDispatch, EveryRunStartsWithTheFlagsDefaults) {
    Command root;
    root.use = "prog";
    // A default of true lets the test tell "back to the default" from "reset to false".
    root.addFlag("color", 'c', "").defaultValue = true;
    root.addFlag("quiet", 'q', "");
    std::vector<std::string> seen;
    root.action = [&](const cli::Invocation& run, cli::Io&) -> std::optional<cli::Error> {
        std::string line;
        // The run's flag set ends with a help flag that the root never defined. The star marks a
        // flag assigned on the line, so "color=0*" was set to false and "color=1" is the untouched
        // default.
        for (const cli::Flag* f : run.flags.local())
            line += f->name + "=" + (run.values.value(*f) ? "1" : "0") +
                    (run.values.isSet(*f) ? "*" : "") + " ";
        seen.push_back(line);
        return std::nullopt;
    };
    support::Captured out, err;
    cli::Io io{out, err, {}};
    // The third run repeats the first after one that changed both flags; its record must equal the
    // first.
    for (const Args& args : {Args{}, Args{"--color=false", "-q"}, Args{}})
        EXPECT_FALSE(cli::execute(root, args, io).has_value()) << err.str();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"color=1 quiet=0 help=0 ", "color=0* quiet=1* help=0 ",
                                        "color=1 quiet=0 help=0 "}));
}

}  // namespace
