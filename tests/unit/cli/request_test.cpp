/*
 * Checks the hidden completion request, a command made for lines that name it and kept outside the
 * tree, along with its debug log and the names of environment variables. requestFor makes the
 * command, lookup finds it when it is passed in, and execute runs a whole request from a line of
 * arguments. Streams, environment and log file are replaced through cli::Io, so the tests need no
 * real ones.
 */
#include "cli/request.hpp"

#include <gtest/gtest.h>

#include "cli/dispatch.hpp"
#include "cli/lookup.hpp"
#include "support/commands.hpp"
#include "support/ostream_output.hpp"

namespace {

using cli::Args;
using cli::Command;

TEST(RequestSetUp, MadeOnlyForALineThatNamesItAndNeverPutInTheTree) {
    auto root = std::make_unique<Command>();
    root->use = "app";
    root->addChild(support::command("get", ""));
    EXPECT_EQ(cli::requestFor(*root, {"get"}), nullptr);
    EXPECT_EQ(cli::requestFor(*root, {"-x", "__complete"}), nullptr);  // an unknown flag's value
    std::unique_ptr<Command> request = cli::requestFor(*root, {"__completeNoDesc", "g"});
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->hidden);
    // The no-description spelling on the line gives this same path.
    EXPECT_EQ(request->path(), "app __complete");
    EXPECT_EQ(root->findChild("__complete"), nullptr);
    // The request is no child of root, so lookup has to be given it; without that argument the
    // name is an unknown command.
    EXPECT_EQ(cli::lookup(*root, {"__complete", "x"}, request.get()).command, request.get());
    EXPECT_TRUE(cli::lookup(*root, {"__complete", "x"}).error.has_value());
}

// The debug log reaches the framework through Io::appendFile; a log that
// cannot be written fails the request with one message and no usage text,
// before any of the answer is written, and the caller carries on.
TEST(DebugLog, AWriteFailureIsReportedOnceAndReturned) {
    struct Case {
        // What appendFile answers: nullopt for a successful write, otherwise the reason it failed.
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
        const std::unique_ptr<Command> root = support::sampleTree();
        support::Captured out, err;
        std::vector<std::string> appended;
        cli::Io io{out, err,
                   [](const std::string& name) {
                       return name == "BASH_COMP_DEBUG_FILE" ? std::string("/logs/debug")
                                                             : std::string();
                   },
                   [&](const std::string& path, const std::string& text) {
                       // Records the call before answering, so a refused write is counted as well
                       // and a single entry proves that there was no retry.
                       appended.push_back(path + ": " + text);
                       return c.reason;
                   }};
        std::optional<cli::Error> failure = cli::execute(*root, {"__complete", "foo", ""}, io);
        EXPECT_EQ(failure.has_value(), c.failed);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(appended, std::vector<std::string>{"/logs/debug: " + errorLine});
    }
}

// Of the four combinations just one appends: a log path together with "foo", which names no
// command and so raises an error. The line {"__complete", ""} completes the first word and has
// nothing to report.
TEST(DebugLog, NothingIsAppendedWithoutAnErrorOrWithoutALogFile) {
    for (const char* log : {"/logs/debug", ""}) {
        for (const Args& args : {Args{"__complete", ""}, Args{"__complete", "foo", ""}}) {
            const std::unique_ptr<Command> root = support::sampleTree();
            support::Captured out, err;
            int appends = 0;
            cli::Io io{out, err, [&](const std::string&) { return std::string(log); },
                       [&](const std::string&, const std::string&) {
                           ++appends;
                           return std::optional<std::string>();
                       }};
            EXPECT_FALSE(cli::execute(*root, args, io).has_value());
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
