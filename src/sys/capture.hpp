// Running a tool whose standard output is data: kept apart from what it
// writes on standard error, and never cut without saying so.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sys/process.hpp"

namespace sys {

/// What runSplit() saw of a child.
struct Split {
    Outcome outcome;
    std::string out;      ///< standard output: at most the first `limit` bytes
    bool outCut = false;  ///< more than `limit` bytes came; the rest was read and dropped
    std::string err;      ///< standard error: at most its last kSplitErrLimit bytes
};

/// Of standard error, which holds the tool's messages, only the end is kept:
/// the reason for a failure is its last line.
inline constexpr size_t kSplitErrLimit = 16 * 1024;

/// Runs `program args...` like runCaptured() (PATH lookup first, no shell,
/// standard input from the null device, velk's working directory and
/// environment, the guard's rules), with standard output and standard error
/// read through two pipes. Whatever the child writes is read to its end, so
/// it never blocks on a full pipe; memory stays within `limit` plus
/// kSplitErrLimit and a read buffer.
Split runSplit(const std::string& program, const std::vector<std::string>& args, size_t limit);

/// The seam through which velk's commands run such a tool: runSplit() on
/// the real machine, a table in the tests.
using SplitRunner = std::function<Split(const std::string& program,
                                        const std::vector<std::string>& args, size_t limit)>;

}  // namespace sys
