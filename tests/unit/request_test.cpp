/*
 * Checks the answers given to a shell that asks for completions, and the helpers around such a
 * request. The fixture builds a command tree, and ask hands complete a list of words whose last
 * one is still being typed. The answer holds candidates, each a text with an optional tab and
 * description, and a directive for the shell; complaints about flags go to err. The last two tests
 * need no fixture and check when the request command is kept in the tree and how environment names
 * are formed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/completion.hpp"
#include "cli/dispatch.hpp"
#include "cli/help.hpp"

namespace {

using cli::Args;
using cli::Command;

// A tree with what velk's own lacks: a persistent flag, a hidden flag, a
// nested group and a command with an argument completer.
struct Request : testing::Test {
    std::unique_ptr<Command> root = std::make_unique<Command>();
    std::ostringstream out, err;
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};

    // Static so that a test outside the fixture can build commands too. The action does nothing,
    // but having one makes the command count as runnable.
    static std::unique_ptr<Command> runnable(const std::string& use, const std::string& desc) {
        auto c = std::make_unique<Command>();
        c->use = use;
        c->shortDesc = desc;
        c->action = [](Command&, const Args&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
        return c;
    }
    void SetUp() override {
        root->use = "app";
        cli::Flag& verbose = root->addFlag("verbose", 'v', "talk more");
        verbose.persistent = true;
        root->addFlag("secret", 's', "not shown").hidden = true;
        Command& get = root->addChild(runnable("get", "fetch things"));
        get.addFlag("all", 'a', "everything");
        // Echoes what it was given, so a test can read from the candidate how many arguments were
        // counted and which word was being completed. Its directive differs from the ones the
        // other answers carry, which shows whose directive won.
        get.argsCompleter = [](Command&, const Args& args, const std::string& word) {
            cli::Completions c;
            c.candidates = {"args=" + std::to_string(args.size()) + ";word=" + word};
            c.directive = cli::kPreserveOrder;
            return c;
        };
        auto group = std::make_unique<Command>();
        group->use = "group";
        group->shortDesc = "a group";
        // The leaf has to be added before the next line moves group into the root and leaves this
        // pointer empty.
        group->addChild(runnable("leaf", "a leaf"));
        root->addChild(std::move(group));
        cli::addHelpCommand(*root);
    }
    cli::Completions ask(const Args& words) { return cli::complete(*root, words, io); }
};

TEST_F(Request, InheritedFlagsComeBeforeLocalOnesAndHiddenOnesNever) {
    // Each visible flag yields two candidates, long form then shorthand, so three flags give six.
    // The persistent verbose of the root comes first, then get's own all, then help.
    cli::Completions c = ask({"get", "-"});
    EXPECT_EQ(c.candidates, (std::vector<std::string>{"--verbose\ttalk more", "-v\ttalk more",
                                                      "--all\teverything", "-a\teverything",
                                                      "--help\thelp for get", "-h\thelp for get"}));
    EXPECT_EQ(c.directive, cli::kNoFileFallback);
    c = ask({"-"});
    EXPECT_EQ(c.candidates.size(), 4u);  // help and verbose; secret is hidden
}

TEST_F(Request, ArgumentCompleterReplacesTheDirective) {
    // x and y are the arguments, -a is taken out as a flag, and p is the unfinished word, hence
    // args=2 and word=p.
    cli::Completions c = ask({"get", "x", "-a", "y", "p"});
    EXPECT_EQ(c.candidates, std::vector<std::string>{"args=2;word=p"});
    EXPECT_EQ(c.directive, cli::kPreserveOrder);
}

TEST_F(Request, PersistentFlagGivenStillOffersSubcommands) {
    cli::Completions c = ask({"-v", "g"});
    EXPECT_EQ(c.candidates, (std::vector<std::string>{"get\tfetch things", "group\ta group"}));
    EXPECT_EQ(c.directive, cli::kNoFileFallback);
    c = ask({"-s", ""});  // a local flag of the target: no subcommands
    EXPECT_TRUE(c.candidates.empty());
    EXPECT_EQ(c.directive, cli::kDirectiveDefault);
}

// A last word containing = asks for the value of a flag. In a group such as -va= the value belongs
// to the last letter, so the flag looked up is a: get has it, but the root does not and complains.
// No row yields candidates.
TEST_F(Request, FlagValueForms) {
    struct Case {
        Args words;
        unsigned directive;
        std::string error;
    };
    const Case cases[] = {
        {{"-va="}, cli::kDirectiveDefault, ""},  // last shorthand of a group is `a`: unknown here
        {{"get", "-va="}, cli::kDirectiveDefault, ""},
        {{"get", "--verbose=t"}, cli::kDirectiveDefault, ""},
        {{"get", "--nope=x"},
         cli::kDirectiveDefault,
         "[Debug] [Error] Subcommand 'get' does not support flag 'nope'\n"},
    };
    for (const Case& c : cases) {
        err.str("");
        SetUp();
        cli::Completions answer = ask(c.words);
        EXPECT_TRUE(answer.candidates.empty()) << testing::PrintToString(c.words);
        EXPECT_EQ(answer.directive, c.directive) << testing::PrintToString(c.words);
        // The first row is checked against this message and not against its error column.
        if (c.words[0] == "-va=")
            EXPECT_EQ(err.str(), "[Debug] [Error] Subcommand 'app' does not support flag 'a'\n");
        else
            EXPECT_EQ(err.str(), c.error) << testing::PrintToString(c.words);
    }
}

TEST_F(Request, AfterTheEndOfFlagsAFlagWordIsAnArgument) {
    // The -- itself is not counted as an argument, hence args=0, and the word after it reaches the
    // completer whole without a complaint about an unknown flag.
    cli::Completions c = ask({"get", "--", "--nope=x"});
    EXPECT_EQ(c.candidates, std::vector<std::string>{"args=0;word=--nope=x"});
    EXPECT_EQ(err.str(), "");
}

TEST_F(Request, NestedGroupsAndTheHelpCommand) {
    EXPECT_EQ(ask({"group", ""}).candidates, std::vector<std::string>{"leaf\ta leaf"});
    // Words after help are resolved like a command line of their own, so l is completed among the
    // children of group.
    EXPECT_EQ(ask({"help", "group", "l"}).candidates, std::vector<std::string>{"leaf\ta leaf"});
    EXPECT_EQ(ask({"help", ""}).candidates,
              (std::vector<std::string>{"get\tfetch things", "group\ta group",
                                        "help\tHelp about any command"}));
}

TEST(RequestSetUp, OnlyKeptWhenTheLineNamesIt) {
    auto root = std::make_unique<Command>();
    root->use = "app";
    root->addChild(Request::runnable("get", ""));
    cli::addCompletionRequest(*root, {"get"});
    EXPECT_EQ(root->findChild("__complete"), nullptr);
    cli::addCompletionRequest(*root, {"-x", "__complete"});  // the value of an unknown flag
    EXPECT_EQ(root->findChild("__complete"), nullptr);
    // The other spelling also leaves a child that is found as __complete, and it is hidden so that
    // it stays out of listings.
    cli::addCompletionRequest(*root, {"__completeNoDesc", "g"});
    ASSERT_NE(root->findChild("__complete"), nullptr);
    EXPECT_TRUE(root->findChild("__complete")->hidden);
}

TEST(EnvName, UpperCasedWithOtherCharactersMadeUnderscores) {
    EXPECT_EQ(cli::envName("velk", "ACTIVE_HELP"), "VELK_ACTIVE_HELP");
    EXPECT_EQ(cli::envName("my-tool.v2", "COMPLETION_DESCRIPTIONS"),
              "MY_TOOL_V2_COMPLETION_DESCRIPTIONS");
    EXPECT_EQ(cli::envName("\xc3\xa9t", "X"), "__T_X");  // each byte of é
}

}  // namespace
