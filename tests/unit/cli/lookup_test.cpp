/*
 * Runs cli::lookup on a tree completed by addBuiltIns and checks which command a line names, which
 * arguments are left for it, and whether an error is reported.
 */
#include "cli/lookup.hpp"

#include <gtest/gtest.h>

#include "cli/dispatch.hpp"
#include "support/commands.hpp"

namespace {

using cli::Args;

TEST(Lookup, SkipsTheValuesOfUnknownFlags) {
    const std::unique_ptr<cli::Command> root = support::sampleTree();
    cli::addBuiltIns(*root);
    struct Case {
        Args args;
        std::string command;
        Args rest;
        bool failed;
    };
    // A flag that lookup does not know, such as --help, takes the next word as its value: in
    // {"--help", "install", "x"} "install" is swallowed and "x" then names no command, which is
    // the error. -tx and --b=1 take no further word, so "group" and "leaf" are still found.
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

}  // namespace
