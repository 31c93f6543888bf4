/*
 * Checks how the cli dispatcher turns a list of words into a command, its arguments and its
 * output. The fixture tests share a small command tree whose actions append a line to ran, while
 * out and err catch what execute writes through io. Some tests call lookup or suggestionsFor on
 * the tree directly; the others go through run, which reduces the result of execute to 0 or 1.
 * These buffers keep growing, so a test that compares them after several dispatches has to empty
 * them in between.
 */
#include "cli/dispatch.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/help.hpp"

namespace {

using cli::Args;
using cli::Command;

// Insertion, deletion and substitution of a byte cost one each. Swapped letters therefore cost
// two, as in isntall, and the two-byte é against e costs a substitution plus a deletion.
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
// runnable child, a hidden command, the help command and a flag.
struct Tree : testing::Test {
    std::unique_ptr<Command> root = std::make_unique<Command>();
    std::vector<std::string> ran;
    std::ostringstream out, err;
    // Built from out and err, so both must be declared before it.
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};

    // The parent takes ownership of the new command; the returned reference lets a test change it
    // in place, as SetUp does to hide secret.
    Command& add(Command& parent, const std::string& use, bool runnable = true) {
        auto c = std::make_unique<Command>();
        c->use = use;
        c->shortDesc = use + " it";
        if (runnable)
            c->action = [this](Command& self, const Args& args,
                               cli::Io&) -> std::optional<cli::Error> {
                // Brackets around each argument keep an empty one visible: install with an empty
                // word and a dash gives prog install [] [-].
                std::string line = self.path();
                for (const auto& a : args) line += " [" + a + "]";
                ran.push_back(line);
                return std::nullopt;
            };
        return parent.addChild(std::move(c));
    }
    void SetUp() override {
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

// Resolution stops at a command without children, so in install install the second word is an
// argument. The -- is dropped and the -x after it passes as plain text, while --help=false cancels
// the earlier -h and lets the action run.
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
        ran.clear();
        SetUp();
        EXPECT_EQ(run(c.args), 0) << err.str();
        ASSERT_EQ(ran.size(), 1u) << testing::PrintToString(c.args);
        EXPECT_EQ(ran[0], c.ran);
    }
}

// In -x install foo the unknown -x swallows install, so foo is tried as the command and fails; in
// --bogus foo no word is left to fail on. --help acts like an unknown flag at this stage. -t is
// known and takes no value, and neither -tx nor --b=1 takes the word after it. Matched command
// words are cut out of the rest, which keeps its order.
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

// A child qualifies within two edits, ignoring case, or when its name begins with the word. instal
// is one edit from install but three from uninstall, so only install appears; inst is three edits
// away and gets in as a prefix. Hidden secret, idle and the help command stay out however close
// the word is.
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

TEST_F(Tree, FailingActionAndArgsCheckAreReportedOnce) {
    Command& failing = add(*root, "fail");
    failing.action = [](Command&, const Args&, cli::Io&) -> std::optional<cli::Error> {
        return cli::Error{"it broke"};
    };
    // Runs ahead of the action: with x its message is reported, not "it broke".
    failing.argsCheck = [](const Command&, const Args& a) -> std::optional<cli::Error> {
        if (a.empty()) return std::nullopt;
        return cli::Error{"no args please"};
    };
    EXPECT_EQ(run({"fail"}), 1);
    EXPECT_EQ(err.str().substr(0, 22), "Error: it broke\nUsage:");
    // Without this the prefix compared next would still be that of the first report.
    err.str("");
    EXPECT_EQ(run({"fail", "x"}), 1);
    EXPECT_EQ(err.str().substr(0, 28), "Error: no args please\nUsage:");
}

// prog and group have no action, so they answer with help and status 0, even for group nope,
// although an unknown word at the root is an error. install has an action, but --help keeps it
// from running.
TEST_F(Tree, HelpRequestsAndCommandsWithoutActionShowHelp) {
    for (const Args& args : {Args{}, Args{"-t"}, Args{"--help"}, Args{""}, Args{"group"},
                             Args{"group", "nope"}, Args{"install", "x", "--help"}}) {
        out.str("");
        err.str("");
        SetUp();
        EXPECT_EQ(run(args), 0) << testing::PrintToString(args);
        EXPECT_NE(out.str().find("Usage:"), std::string::npos) << testing::PrintToString(args);
        EXPECT_EQ(err.str(), "") << testing::PrintToString(args);
    }
    EXPECT_TRUE(ran.empty());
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

TEST_F(Tree, RepeatedDispatchKeepsOneHelpCommandAtTheEnd) {
    // The fixture adds neither command counted below, so both come from execute, and the second
    // call must not add them again.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(run({}), 0);
    int helps = 0, completions = 0;
    for (const auto& c : root->children()) {
        helps += c->name() == "help";
        completions += c->name() == "completion";
    }
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(root->children().back()->name(), "help");
}

}  // namespace
