// A completion script that cannot be written is a failure of its command.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

TEST(ScriptWrite, AFullDeviceFailsTheCommandWithTheReason) {
    harness::Options o;
    o.program = "/bin/sh";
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

}  // namespace
