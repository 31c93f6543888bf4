/*
 * Checks that appending creates a missing file, adds to an existing one and returns a text only
 * when the write itself fails.
 */
#include "sys/append.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "stand-ins/workspace.hpp"

namespace {

using standins::Workspace;

TEST(AppendToFile, AppendsCreatesWithMode0644AndSaysWhyAWriteFailed) {
    Workspace ws{standins::kNoTools};
    const auto log = ws.root / "log";
    // With an empty umask, the 0644 checked below must come from the call itself and not from the
    // caller's mask.
    const mode_t saved = umask(0);
    EXPECT_EQ(sys::appendToFile(log.string(), "one\n"), std::nullopt);
    umask(saved);
    EXPECT_EQ(sys::appendToFile(log.string(), "two\n"), std::nullopt);
    EXPECT_EQ(standins::readFile(log), "one\ntwo\n");
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_EQ(sys::appendToFile("/dev/full", "line\n"), "no space left on device");
    // A file that cannot be opened is skipped, not a failure.
    EXPECT_EQ(sys::appendToFile((ws.root / "missing" / "log").string(), "line\n"), std::nullopt);
}

}  // namespace
