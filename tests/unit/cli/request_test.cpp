#include "cli/request.hpp"

#include <gtest/gtest.h>

#include "cli/candidates.hpp"
#include "cli/dispatch.hpp"
#include "cli/help_command.hpp"
#include "cli/lookup.hpp"
#include "support/ostream_output.hpp"

namespace {

using cli::Args;
using cli::Command;

// A tree with what velk's own lacks: a persistent flag, a hidden flag, a
// nested group and a command with an argument completer. Each Tree is fresh.
struct Tree {
    std::unique_ptr<Command> root = std::make_unique<Command>();

    static std::unique_ptr<Command> runnable(const std::string& use, const std::string& desc) {
        auto c = std::make_unique<Command>();
        c->use = use;
        c->shortDesc = desc;
        c->action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
        return c;
    }
    Tree() {
        root->use = "app";
        cli::Flag& verbose = root->addFlag("verbose", 'v', "talk more");
        verbose.persistent = true;
        root->addFlag("secret", 's', "not shown").hidden = true;
        Command& get = root->addChild(runnable("get", "fetch things"));
        get.addFlag("all", 'a', "everything");
        get.argsCompleter = [](const cli::Invocation& line, const std::string& word) {
            cli::Completions c;
            c.candidates = {"args=" + std::to_string(line.args.size()) + ";word=" + word};
            c.directive = cli::Directive::PreserveOrder;
            return c;
        };
        auto group = std::make_unique<Command>();
        group->use = "group";
        group->shortDesc = "a group";
        group->addChild(runnable("leaf", "a leaf"));
        root->addChild(std::move(group));
        cli::addHelpCommand(*root);
    }
    // The answer for `words` as the request run of the line
    // "__complete WORDS..." sees it.
    cli::CompletionResult ask(const Args& words) {
        Args line{"__complete"};
        line.insert(line.end(), words.begin(), words.end());
        std::unique_ptr<Command> request = cli::requestFor(*root, line);
        const cli::Invocation run{request.get(),          "__complete",      {},
                                  cli::FlagSet(*request), cli::FlagValues(), request.get()};
        return cli::complete(run, words);
    }
};

struct Request : testing::Test, Tree {};

TEST_F(Request, InheritedFlagsComeBeforeLocalOnesAndHiddenOnesNever) {
    cli::Completions c = ask({"get", "-"}).completions;
    EXPECT_EQ(c.candidates, (std::vector<std::string>{"--verbose\ttalk more", "-v\ttalk more",
                                                      "--all\teverything", "-a\teverything",
                                                      "--help\thelp for get", "-h\thelp for get"}));
    EXPECT_EQ(c.directive, cli::Directive::NoFileFallback);
    c = Tree().ask({"-"}).completions;
    EXPECT_EQ(c.candidates,  // all local at the root; secret is hidden
              (std::vector<std::string>{"--help\thelp for app", "-h\thelp for app",
                                        "--verbose\ttalk more", "-v\ttalk more"}));
}

TEST_F(Request, ArgumentCompleterReplacesTheDirective) {
    cli::Completions c = ask({"get", "x", "-a", "y", "p"}).completions;
    EXPECT_EQ(c.candidates, std::vector<std::string>{"args=2;word=p"});
    EXPECT_EQ(c.directive, cli::Directive::PreserveOrder);
}

TEST_F(Request, PersistentFlagGivenStillOffersSubcommands) {
    cli::Completions c = ask({"-v", "g"}).completions;
    EXPECT_EQ(c.candidates, (std::vector<std::string>{"get\tfetch things", "group\ta group"}));
    EXPECT_EQ(c.directive, cli::Directive::NoFileFallback);
    c = Tree().ask({"-s", ""}).completions;  // a local flag of the target: no subcommands
    EXPECT_TRUE(c.candidates.empty());
    EXPECT_EQ(c.directive, cli::Directive::Default);
}

TEST_F(Request, FlagValueForms) {
    struct Case {
        Args words;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        // The last shorthand of a group is the one that takes the value: `a` is unknown here.
        {{"-va="}, "Subcommand 'app' does not support flag 'a'"},
        {{"get", "-va="}, std::nullopt},
        {{"get", "--verbose=t"}, std::nullopt},
        {{"get", "--nope=x"}, "Subcommand 'get' does not support flag 'nope'"},
    };
    for (const Case& c : cases) {
        cli::CompletionResult answer = Tree().ask(c.words);
        EXPECT_TRUE(answer.completions.candidates.empty()) << testing::PrintToString(c.words);
        EXPECT_EQ(answer.completions.directive, cli::Directive::Default)
            << testing::PrintToString(c.words);
        EXPECT_EQ(answer.error, c.error) << testing::PrintToString(c.words);
    }
}

TEST_F(Request, AfterTheEndOfFlagsAFlagWordIsAnArgument) {
    cli::CompletionResult a = ask({"get", "--", "--nope=x"});
    EXPECT_EQ(a.completions.candidates, std::vector<std::string>{"args=0;word=--nope=x"});
    EXPECT_EQ(a.error, std::nullopt);
}

TEST_F(Request, NestedGroupsAndTheHelpCommand) {
    EXPECT_EQ(ask({"group", ""}).completions.candidates, std::vector<std::string>{"leaf\ta leaf"});
    EXPECT_EQ(ask({"help", "group", "l"}).completions.candidates,
              std::vector<std::string>{"leaf\ta leaf"});
    EXPECT_EQ(ask({"help", ""}).completions.candidates,
              (std::vector<std::string>{"get\tfetch things", "group\ta group",
                                        "help\tHelp about any command"}));
}

TEST(RequestSetUp, MadeOnlyForALineThatNamesItAndNeverPutInTheTree) {
    auto root = std::make_unique<Command>();
    root->use = "app";
    root->addChild(Tree::runnable("get", ""));
    EXPECT_EQ(cli::requestFor(*root, {"get"}), nullptr);
    EXPECT_EQ(cli::requestFor(*root, {"-x", "__complete"}), nullptr);  // an unknown flag's value
    std::unique_ptr<Command> request = cli::requestFor(*root, {"__completeNoDesc", "g"});
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->hidden);
    EXPECT_EQ(request->path(), "app __complete");
    EXPECT_EQ(root->findChild("__complete"), nullptr);
    EXPECT_EQ(cli::lookup(*root, {"__complete", "x"}, request.get()).command, request.get());
    EXPECT_TRUE(cli::lookup(*root, {"__complete", "x"}).error.has_value());
}

// The debug log reaches the framework through Io::appendFile; a log that
// cannot be written fails the request with one message and no usage text,
// before any of the answer is written, and the caller carries on.
TEST(DebugLog, AWriteFailureIsReportedOnceAndReturned) {
    struct Case {
        std::optional<std::string> reason;
        std::string out, err;
        bool failed;
    };
    const std::string errorLine = "[Debug] [Error] unable to find a command for arguments: [foo]\n";
    const Case cases[] = {
        {std::nullopt, ":0\n", errorLine + "Completion ended with directive: Default\n", false},
        {"no space left on device", "",
         errorLine + "Error: write /logs/debug: no space left on device\n", true},
    };
    for (const Case& c : cases) {
        Tree t;
        support::Captured out, err;
        std::vector<std::string> appended;
        cli::Io io{out, err,
                   [](const std::string& name) {
                       return name == "BASH_COMP_DEBUG_FILE" ? std::string("/logs/debug")
                                                             : std::string();
                   },
                   [&](const std::string& path, const std::string& text) {
                       appended.push_back(path + ": " + text);
                       return c.reason;
                   }};
        std::optional<cli::Error> failure = cli::execute(*t.root, {"__complete", "foo", ""}, io);
        EXPECT_EQ(failure.has_value(), c.failed);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(appended, std::vector<std::string>{"/logs/debug: " + errorLine});
    }
}

TEST(DebugLog, NothingIsAppendedWithoutAnErrorOrWithoutALogFile) {
    for (const char* log : {"/logs/debug", ""}) {
        for (const Args& args : {Args{"__complete", ""}, Args{"__complete", "foo", ""}}) {
            Tree t;
            support::Captured out, err;
            int appends = 0;
            cli::Io io{out, err, [&](const std::string&) { return std::string(log); },
                       [&](const std::string&, const std::string&) {
                           ++appends;
                           return std::optional<std::string>();
                       }};
            EXPECT_FALSE(cli::execute(*t.root, args, io).has_value());
            EXPECT_EQ(appends, *log && args.size() == 3 ? 1 : 0) << log;
        }
    }
}

TEST(EnvName, UpperCasedWithOtherCharactersMadeUnderscores) {
    EXPECT_EQ(cli::envName("velk", "ACTIVE_HELP"), "VELK_ACTIVE_HELP");
    EXPECT_EQ(cli::envName("my-tool.v2", "COMPLETION_DESCRIPTIONS"),
              "MY_TOOL_V2_COMPLETION_DESCRIPTIONS");
    EXPECT_EQ(cli::envName("\xc3\xa9t", "X"), "__T_X");  // each byte of é
}

}  // namespace
