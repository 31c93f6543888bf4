/*
 * Hands run() the address of a local Split, then stores run()'s outcome in it.
 */
#include "sys/capture.hpp"

namespace sys {

Split runSplit(const std::string& program, const std::vector<std::string>& args, size_t limit) {
    Split split;
    split.outcome = run({.program = program, .args = args, .split = &split, .splitLimit = limit});
    return split;
}

}  // namespace sys
