/*
 * Asks the completion code what it would offer for a partly typed line and compares the
 * candidates, the directive and the error. Questions go through ask(), which makes a request
 * command for the line, wraps it in an Invocation and hands the words to cli::complete. The last
 * word is the one being completed; the words before it select the command and give its flags and
 * arguments. Where a test puts a later question to a temporary Tree, that tree shares no state
 * with the fixture's own.
 */
#include "cli/candidates.hpp"

#include <gtest/gtest.h>

#include "cli/help_command.hpp"
#include "cli/request.hpp"
#include "support/commands.hpp"

namespace {

using cli::Args;
using cli::Command;

// A tree with what velk's own lacks: a persistent flag, a hidden flag, a
// nested group and a command with an argument completer. Each Tree is fresh.
struct Tree {
    std::unique_ptr<Command> root = std::make_unique<Command>();

    Tree() {
        root->use = "app";
        // addFlag returns the stored flag, so marking it persistent afterwards changes the tree
        // itself. This is what lets `get` accept -v.
        cli::Flag& verbose = root->addFlag("verbose", 'v', "talk more");
        verbose.persistent = true;
        root->addFlag("secret", 's', "not shown").hidden = true;
        Command& get = root->addChild(support::command("get", "fetch things"));
        get.addFlag("all", 'a', "everything");
        // Echoes its input as one candidate: the number of positionals before the word, then the
        // word. A test can thus read both from a single string.
        get.argsCompleter = [](const cli::Invocation& line, const std::string& word) {
            cli::Completions c;
            c.candidates = {"args=" + std::to_string(line.args.size()) + ";word=" + word};
            // Differs from the NoFileFallback that comes with flag and subcommand candidates, so
            // the tests can tell that the completer's own directive got through.
            c.directive = cli::Directive::PreserveOrder;
            return c;
        };
        auto group = std::make_unique<Command>();
        group->use = "group";
        group->shortDesc = "a group";
        group->addChild(support::command("leaf", "a leaf"));
        root->addChild(std::move(group));
        cli::addHelpCommand(*root);
    }
    // The answer for `words` as the request run of the line
    // "__complete WORDS..." sees it.
    cli::CompletionResult ask(const Args& words) {
        // The line starts with the request word, as in a real run, while complete() below gets the
        // words without it.
        Args line{"__complete"};
        line.insert(line.end(), words.begin(), words.end());
        std::unique_ptr<Command> request = cli::requestFor(*root, line);
        // The Invocation holds plain pointers to the request command, so `request` has to stay
        // alive until complete() has returned.
        const cli::Invocation run{request.get(),          "__complete",      {},
                                  cli::FlagSet(*request), cli::FlagValues(), request.get()};
        return cli::complete(run, words);
    }
};

// Deriving from Tree gives each test a newly built tree and lets it call ask() directly.
struct Request : testing::Test, Tree {};

TEST_F(Request, InheritedFlagsComeBeforeLocalOnesAndHiddenOnesNever) {
    cli::Completions c = ask({"get", "-"}).completions;
    // A flag yields its long form and then its shorthand, with the usage text after a tab. The
    // root's --verbose is here because it is persistent, and --help although the tree never
    // defines it.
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
    // -a is boolean and does not take `y`, so the positionals are x and y: args=2, with p as the
    // word to complete.
    cli::Completions c = ask({"get", "x", "-a", "y", "p"}).completions;
    EXPECT_EQ(c.candidates, std::vector<std::string>{"args=2;word=p"});
    EXPECT_EQ(c.directive, cli::Directive::PreserveOrder);
}

TEST_F(Request, PersistentFlagGivenStillOffersSubcommands) {
    // The `g` filters the root's children by prefix: get and group match, help does not.
    cli::Completions c = ask({"-v", "g"}).completions;
    EXPECT_EQ(c.candidates, (std::vector<std::string>{"get\tfetch things", "group\ta group"}));
    EXPECT_EQ(c.directive, cli::Directive::NoFileFallback);
    // Hiding a flag only keeps it out of the candidates; -s is still recognised when given.
    c = Tree().ask({"-s", ""}).completions;  // a local flag of the target: no subcommands
    EXPECT_TRUE(c.candidates.empty());
    EXPECT_EQ(c.directive, cli::Directive::Default);
}

TEST_F(Request, FlagValueForms) {
    struct Case {
        Args words;
        std::optional<std::string> error;
    };
    // All rows end in a flag with "=", so the value is being completed. There is nothing to offer
    // for one, whether the flag is known or not; only the error differs.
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
    // The same word without the "--" is reported as an unknown flag in the table above. Here it
    // reaches the completer, and the "--" itself is not counted, hence args=0.
    cli::CompletionResult a = ask({"get", "--", "--nope=x"});
    EXPECT_EQ(a.completions.candidates, std::vector<std::string>{"args=0;word=--nope=x"});
    EXPECT_EQ(a.error, std::nullopt);
}

TEST_F(Request, NestedGroupsAndTheHelpCommand) {
    EXPECT_EQ(ask({"group", ""}).completions.candidates, std::vector<std::string>{"leaf\ta leaf"});
    // The words after `help` are followed through the tree as command names: `group` is entered,
    // then `l` is matched against its children.
    EXPECT_EQ(ask({"help", "group", "l"}).completions.candidates,
              std::vector<std::string>{"leaf\ta leaf"});
    // With no prefix, help offers the root's children, itself included.
    EXPECT_EQ(ask({"help", ""}).completions.candidates,
              (std::vector<std::string>{"get\tfetch things", "group\ta group",
                                        "help\tHelp about any command"}));
}

}  // namespace
