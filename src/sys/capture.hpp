// Running a tool whose standard output is data: kept apart from what it
// writes on standard error, and never cut without saying so.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sys/process.hpp"

namespace sys {

/// run() of `program args...` with Child::split set to the result and
/// `limit` as its head limit: PATH lookup first, no shell, standard input
/// from the null device, velk's working directory and environment, the
/// guard's rules. The outcome is in the result's `outcome`.
Split runSplit(const std::string& program, const std::vector<std::string>& args, size_t limit);

/// The seam through which velk's commands run such a tool: runSplit() on
/// the real machine, a table in the tests.
using SplitRunner = std::function<Split(const std::string& program,
                                        const std::vector<std::string>& args, size_t limit)>;

}  // namespace sys
