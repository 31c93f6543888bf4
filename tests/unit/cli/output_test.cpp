#include "cli/output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/dispatch.hpp"
#include "support/ostream_output.hpp"

namespace {

// Everything in `file` from its start.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
    return text;
}

// Two C streams on one file, as standard output and error often are: the
// first fully buffered, the second unbuffered.
struct SharedFile : testing::Test {
    std::FILE* file = std::tmpfile();
    std::FILE* buffered = fdopen(dup(fileno(file)), "w");
    std::FILE* unbuffered = fdopen(dup(fileno(file)), "w");
    SharedFile() {
        std::setvbuf(buffered, nullptr, _IOFBF, BUFSIZ);
        std::setvbuf(unbuffered, nullptr, _IONBF, 0);
    }
    ~SharedFile() override {
        std::fclose(unbuffered);
        std::fclose(buffered);
        std::fclose(file);
    }
};

TEST_F(SharedFile, ATiedOutputFlushesItsTieFirstSoTextKeepsItsOrder) {
    cli::StdioOutput out(buffered);
    cli::StdioOutput err(unbuffered, &out);
    out << "out 1, ";
    err << "err 2, ";
    out << "out " << 3 << ", ";
    err << "err " << 4u << '\n';
    out << -5 << ' ' << 18446744073709551615ull << '\n';
    out.flush();
    EXPECT_EQ(contents(file), "out 1, err 2, out 3, err 4\n-5 18446744073709551615\n");
    EXPECT_FALSE(out.takeFailure());
    EXPECT_FALSE(err.takeFailure());
}

TEST(StdioOutput, AFailedWriteIsNotedWithItsReasonAndWritingGoesOn) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    cli::StdioOutput out(full);
    out << "held in the buffer";
    EXPECT_FALSE(out.takeFailure());  // nothing has reached the device yet
    out.flush();
    EXPECT_EQ(out.takeFailure(), ENOSPC);
    EXPECT_FALSE(out.takeFailure());  // taken
    out << std::string(3 * BUFSIZ, 'x');
    out.flush();
    EXPECT_EQ(out.takeFailure(), ENOSPC);
    std::fclose(full);
}

// In a run, output that cannot be written is lost without a word, as with
// any tool, except for a completion script, whose command fails with the
// reason.
TEST(StdioOutput, ALostScriptOrHelpTextFailsButALostAnswerDoesNot) {
    struct Case {
        cli::Args args;
        bool failed;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, true, "Error: failed to write the help text: no space left on device\n"},
        {{"__complete", ""}, false, "Completion ended with directive: NoFileFallback\n"},
        {{"completion", "fish", "--no-descriptions"},
         true,
         "Error: failed to write the completion script: no space left on device\n"},
    };
    for (const Case& c : cases) {
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        cli::StdioOutput out(full);
        support::Captured err;
        cli::Io io{out, err};
        cli::Command root;
        root.use = "app";
        auto run = std::make_unique<cli::Command>();
        run->use = "run";
        run->action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
        root.addChild(std::move(run));
        cli::addBuiltIns(root);
        EXPECT_EQ(cli::execute(root, c.args, io).has_value(), c.failed)
            << testing::PrintToString(c.args);
        // A failed script goes on with the command's usage text; a failed
        // help text says only that.
        const std::string shown = err.str();
        EXPECT_EQ(c.args[0] == "completion" ? shown.substr(0, c.err.size()) : shown, c.err)
            << testing::PrintToString(c.args);
        std::fclose(full);
    }
}

}  // namespace
