// Runs the built velk binary as a user would, and collects what it wrote.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct Run {
    std::string out;   ///< everything written to standard output
    std::string err;   ///< everything written to standard error
    int status = -1;   ///< exit status, or -1 when ended by a signal
    int signal = 0;    ///< the signal that ended it, or 0
    long peakKiB = 0;  ///< its peak resident memory, where the run tells it
};

struct Options {
    /// Environment of the child: exactly these variables. When empty, a
    /// minimal one (PATH=/usr/bin:/bin, HOME, LANG=C) is used.
    std::map<std::string, std::string> env;
    std::optional<std::string> cwd;  ///< working directory; the test's own by default
    std::string input;               ///< standard input; empty means the null device
    std::string program;             ///< binary to run; velk by default
};

/// Runs `program args...` (velk by default) and waits for it.
Run run(const std::vector<std::string>& args, const Options& options = {});

/// The text with line breaks, tabs, quotes, backslashes and other unprintable
/// bytes escaped, so that two texts that differ only in white space look
/// different in a failure message.
std::string visible(const std::string& text);

/// "velk 'arg' 'arg'...", with each argument made visible.
std::string commandLine(const std::vector<std::string>& args);

/// The velk binary under test.
std::string velkBinary();

}  // namespace harness
