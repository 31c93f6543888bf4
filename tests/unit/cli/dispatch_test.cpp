#include "cli/dispatch.hpp"

#include <gtest/gtest.h>

#include "cli/help.hpp"
#include "cli/help_command.hpp"
#include "cli/lookup.hpp"
#include "cli/suggest.hpp"
#include "support/ostream_output.hpp"

namespace {

using cli::Args;
using cli::Command;

TEST(EditDistance, CountsByteEdits) {
    struct Case {
        const char* a;
        const char* b;
        size_t d;
    };
    for (Case c :
         {Case{"", "", 0}, Case{"", "abc", 3}, Case{"abc", "", 3}, Case{"install", "install", 0},
          Case{"instal", "install", 1}, Case{"isntall", "install", 2}, Case{"inst", "install", 3},
          Case{"complet", "completion", 3}, Case{"ninstall", "uninstall", 1},
          Case{"kitten", "sitting", 3}, Case{"\xc3\xa9", "e", 2}})
        EXPECT_EQ(cli::editDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

// A program shaped like velk: two runnable children, a group with a
// runnable child, a hidden command and a flag. Each Program is a fresh tree.
struct Program {
    std::unique_ptr<Command> root = std::make_unique<Command>();
    std::vector<std::string> ran;
    support::Captured out, err;
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};

    Command& add(Command& parent, const std::string& use, bool runnable = true) {
        auto c = std::make_unique<Command>();
        c->use = use;
        c->shortDesc = use + " it";
        if (runnable)
            c->action = [this](Command& self, const Args& args,
                               cli::Io&) -> std::optional<cli::Error> {
                std::string line = self.path();
                for (const auto& a : args) line += " [" + a + "]";
                ran.push_back(line);
                return std::nullopt;
            };
        return parent.addChild(std::move(c));
    }
    Program() {
        root->use = "prog";
        add(*root, "install");
        root->addFlag("toggle", 't', "toggle");
        add(*root, "uninstall");
        Command& group = add(*root, "group", false);
        add(group, "leaf");
        add(*root, "secret").hidden = true;
        add(*root, "idle", false);  // neither runnable nor with children
    }
    int run(const Args& args) { return cli::execute(*root, args, io) ? 1 : 0; }
};

struct Tree : testing::Test, Program {};

TEST_F(Tree, ResolvesOneCommandWordPerLevelAndKeepsFlagsInPlace) {
    struct Case {
        Args args;
        std::string ran;
    };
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
        ASSERT_EQ(p.ran.size(), 1u) << testing::PrintToString(c.args);
        EXPECT_EQ(p.ran[0], c.ran);
    }
}

TEST_F(Tree, LookupSkipsTheValuesOfUnknownFlags) {
    struct Case {
        Args args;
        std::string command;
        Args rest;
        bool failed;
    };
    const Case cases[] = {
        {{"-t", "install", "x"}, "prog install", {"-t", "x"}, false},
        {{"--help", "install"}, "prog", {"--help", "install"}, false},
        {{"-h", "install"}, "prog", {"-h", "install"}, false},
        {{"--help", "install", "x"}, "prog", {"--help", "install", "x"}, true},
        {{"-x", "install", "foo"}, "prog", {"-x", "install", "foo"}, true},
        {{"--bogus", "foo"}, "prog", {"--bogus", "foo"}, false},
        {{"--", "install"}, "prog", {"--", "install"}, false},
        {{"x", "install"}, "prog", {"x", "install"}, true},
        {{"secret"}, "prog secret", {}, false},
        {{"-tx", "group", "--b=1", "leaf"}, "prog group leaf", {"-tx", "--b=1"}, false},
    };
    for (const Case& c : cases) {
        cli::Resolution r = cli::lookup(*root, c.args);
        EXPECT_EQ(r.command->path(), c.command) << testing::PrintToString(c.args);
        EXPECT_EQ(r.args, c.rest) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error.has_value(), c.failed) << testing::PrintToString(c.args);
    }
}

TEST_F(Tree, SuggestsAvailableChildrenInChildOrder) {
    cli::addHelpCommand(*root);
    struct Case {
        const char* word;
        std::vector<std::string> suggested;
    };
    for (Case c :
         {Case{"instal", {"install"}}, Case{"Install", {"install", "uninstall"}},
          Case{"INSTALL", {"install", "uninstall"}}, Case{"inst", {"install"}},
          Case{"ninstall", {"install", "uninstall"}}, Case{"grop", {"group"}}, Case{"hepl", {}},
          Case{"help", {}}, Case{"secre", {}}, Case{"idle", {}}, Case{"zzzzzzzz", {}}})
        EXPECT_EQ(cli::suggestionsFor(*root, c.word), c.suggested) << c.word;
}

TEST_F(Tree, ReportsAResolutionFailureWithAPointerToHelp) {
    EXPECT_EQ(run({"instal"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "Error: unknown command \"instal\" for \"prog\"\n\nDid you mean this?\n\tinstall\n\n"
              "Run 'prog --help' for usage.\n");
}

TEST_F(Tree, ReportsOtherFailuresWithTheUsageOfTheResolvedCommand) {
    EXPECT_EQ(run({"install", "--bogus"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Error: unknown flag: --bogus\n" +
                             cli::usageText(*root->findChild("install")) + "\n");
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
        failing.action = [](Command&, const Args& a, cli::Io&) -> std::optional<cli::Error> {
            if (a.empty()) return cli::Error{"it broke"};
            if (a[0] == "quiet") return cli::Error{"said once", cli::Error::Report::MessageOnly};
            return cli::Error{"see help", cli::Error::Report::HelpHint};
        };
        failing.argsCheck = [](const Command&, const Args& a) -> std::optional<cli::Error> {
            if (a.empty() || a[0] == "quiet" || a[0] == "hint") return std::nullopt;
            return cli::Error{"no args please"};
        };
        std::optional<cli::Error> failure = cli::execute(*p.root, c.args, p.io);
        ASSERT_TRUE(failure.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(p.out.str(), "") << testing::PrintToString(c.args);
        EXPECT_EQ(p.err.str(), c.err) << testing::PrintToString(c.args);
    }
}

TEST(Help, RequestsAndCommandsWithoutActionShowHelp) {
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
        EXPECT_TRUE(p.ran.empty());
    }
}

TEST_F(Tree, RecordsTheWordThatSelectedEachCommand) {
    root->findChild("install")->aliases = {"add"};
    EXPECT_EQ(run({"add", "x"}), 0);
    EXPECT_EQ(root->findChild("install")->invokedAs, "add");
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(root->invokedAs, "prog");
}

TEST_F(Tree, FlagParsingCanBeSwitchedOff) {
    Command& raw = add(*root, "raw");
    raw.disableFlagParsing = true;
    EXPECT_EQ(run({"raw", "--help", "-x", "--", "y"}), 0) << err.str();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "prog raw [--help] [-x] [--] [y]");
}

TEST_F(Tree, RepeatedDispatchKeepsOneOfEachBuiltIn) {
    EXPECT_EQ(run({"__complete", ""}), 0);
    EXPECT_EQ(run({}), 0);
    std::vector<std::string> names;
    for (const auto& c : root->children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"install", "uninstall", "group", "secret", "idle",
                                               "help", "completion"}));
    EXPECT_EQ(root->flags.size(), 2u);  // toggle and one help flag
}

// What a second dispatch on one tree prints is what a fresh tree prints:
// nothing of the first run (flag values, set marks, the invoked name, the
// streams it wrote to) is left over.
TEST(RepeatedDispatch, StartsFromTheDefaults) {
    struct Case {
        Args first, second;
    };
    const Case cases[] = {
        {{"help", "--help"}, {"help", "install"}},
        {{"install", "--help"}, {"install", "x"}},
        {{"-t"}, {"__complete", ""}},
        {{"--toggle=false"}, {"__complete", "-"}},
        {{"__completeNoDesc", ""}, {"__complete", ""}},
        {{"__complete", ""}, {"__completeNoDesc", ""}},
        {{"completion", "bash"}, {"completion", "zsh"}},
        {{"completion", "bash", "--no-descriptions"}, {"completion", "bash"}},
        {{"__complete", "-h", ""}, {"__complete", ""}},
    };
    for (const Case& c : cases) {
        Program fresh;
        const int freshStatus = fresh.run(c.second);
        Program used;
        used.run(c.first);
        // The second run writes to streams of its own; the first run's
        // streams must not see any of it.
        support::Captured out, err;
        cli::Io io{out, err, used.io.getenv};
        const bool failed = cli::execute(*used.root, c.second, io).has_value();
        const std::string what =
            testing::PrintToString(c.first) + " then " + testing::PrintToString(c.second);
        EXPECT_EQ(out.str(), fresh.out.str()) << what;
        EXPECT_EQ(err.str(), fresh.err.str()) << what;
        EXPECT_EQ(failed ? 1 : 0, freshStatus) << what;
        EXPECT_EQ(used.ran, fresh.ran) << what;
    }
}

TEST(RepeatedDispatch, EveryRunStartsWithTheFlagsDefaults) {
    Command root;
    root.use = "prog";
    root.addFlag("color", 'c', "").defaultValue = true;
    root.addFlag("quiet", 'q', "");
    std::vector<std::string> seen;
    root.action = [&](Command& self, const Args&, cli::Io&) -> std::optional<cli::Error> {
        std::string line;
        for (const cli::Flag& f : self.flags)
            line += f.name + "=" + (f.value ? "1" : "0") + (f.changed ? "*" : "") + " ";
        seen.push_back(line);
        return std::nullopt;
    };
    support::Captured out, err;
    cli::Io io{out, err, {}};
    for (const Args& args : {Args{}, Args{"--color=false", "-q"}, Args{}})
        EXPECT_FALSE(cli::execute(root, args, io).has_value()) << err.str();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"color=1 quiet=0 help=0 ", "color=0* quiet=1* help=0 ",
                                        "color=1 quiet=0 help=0 "}));
}

}  // namespace
