/*
 * Checks the fixed texts for signal and errno numbers from two tables, each row pairing a number
 * with the exact string expected. The number is streamed into the assertion, so a failing row can
 * be told from its neighbours.
 */
#include "base/os_texts.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace {

TEST(SignalName, FixedLowerCaseNames) {
    // Spot checks at both ends of the table and past it.
    std::pair<int, const char*> cases[] = {
        {1, "hangup"},
        {3, "quit"},
        {5, "trace/breakpoint trap"},
        {6, "aborted"},
        {15, "terminated"},
        {19, "stopped (signal)"},
        {24, "CPU time limit exceeded"},
        {31, "bad system call"},
        {0, "signal 0"},
        {32, "signal 32"},
        {64, "signal 64"},
    };
    for (auto& [sig, name] : cases) EXPECT_EQ(base::signalName(sig), name) << sig;
}

TEST(ErrnoText, EnglishWhateverTheLocale) {
    // The last two rows are numbers that have no text: the result is then the word "errno" and the
    // number in decimal, so 9999 gives "errno 9999" and not an empty string.
    std::pair<int, const char*> cases[] = {
        {EACCES, "permission denied"},
        {ENOENT, "no such file or directory"},
        {ENOTEMPTY, "directory not empty"},
        {EIO, "input/output error"},
        {EDOTDOT, "RFS specific error"},  // an acronym keeps its capital
        {ERFKILL, "operation not possible due to RF-kill"},
        {0, "errno 0"},
        {9999, "errno 9999"},
    };
    for (auto& [err, text] : cases) EXPECT_EQ(base::errnoText(err), text) << err;
}

}  // namespace
