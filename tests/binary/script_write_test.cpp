// A completion script or a help text that cannot be written is a failure;
// a completion answer that cannot be written is lost without a word.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

// Linux's /dev/full fails each write with ENOSPC, the "no space left on device" expected below.
TEST(ScriptWrite, AFullDeviceFailsTheCommandWithTheReason) {
    harness::Options o;
    o.program = "/bin/sh";
    // After -c's script, sh takes the next argument as $0, so the binary's path needs no escaping.
    // exec replaces the shell, making the status velk's own.
    harness::Run r =
        harness::run({"-c", "exec \"$0\" completion zsh >/dev/full", harness::velkBinary()}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: failed to write the completion script: no space left on device\n"
              "Usage:\n"
              "  velk completion zsh [flags]\n"
              "\n"
              "Flags:\n"
              "  -h, --help              help for zsh\n"
              "      --no-descriptions   disable completion descriptions\n"
              "\n");
}

TEST(ScriptWrite, AFullDeviceFailsAHelpTextInOneLineAndLosesAnAnswerSilently) {
    const std::string helpFailed =
        "Error: failed to write the help text: no space left on device\n";
    struct Case {
        const char* line;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"", 1, helpFailed},
        {"--help", 1, helpFailed},
        {"install --help", 1, helpFailed},
        {"help uninstall", 1, helpFailed},
        {"__complete ''", 0, "Completion ended with directive: NoFileFallback\n"},
    };
    for (const Case& c : cases) {
        harness::Options o;
        o.program = "/bin/sh";
        harness::Run r = harness::run(
            {"-c", std::string("exec \"$0\" ") + c.line + " >/dev/full", harness::velkBinary()}, o);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
}

}  // namespace
