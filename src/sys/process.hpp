// Running outside tools: the one place where velk starts child processes.
//
// Contract for every call here:
// - The program is looked up on PATH by velk itself before anything is
//   spawned (see findProgram), so "not found" is known up front and its text is
//   exact. The resolved absolute path is what gets executed.
// - Arguments are passed as a vector; no shell is involved.
// - Each call waits for the child to end (retrying on EINTR) and reports how
//   it ended as an Outcome.
// - Children stay in velk's process group (the terminal's foreground group).
// - Before a child starts, every stdio stream is flushed; callers flush their
//   own std::ostreams, so that velk's lines and the child's appear in order.
// - An inherited "ignore SIGCHLD" is lifted while a child runs, as it would
//   make the child's exit status impossible to collect.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys {

/// How a child run ended, or why it never started.
struct Outcome {
    enum class Kind {
        NotFound,     ///< the program is not on PATH
        StartFailed,  ///< found, but could not be started (errno in `code`)
        Exited,       ///< ran and exited; `code` is the exit status
        Signaled,     ///< ended by signal `code`
    };
    Kind kind = Kind::Exited;
    int code = 0;
    bool coreDumped = false;  ///< only meaningful for Signaled
    std::string program;      ///< the name as asked for, for the not-found text
    /// For StartFailed: the step that failed and what it worked on, e.g.
    /// "fork/exec" and the resolved program path, or "chdir" and the working
    /// directory. `code` is the errno value.
    std::string failedOp;
    std::string failedPath;

    /// True when the child started and exited with status 0.
    bool ok() const { return kind == Kind::Exited && code == 0; }

    /// The failure's text, as the user sees it:
    ///   exec: "git": executable file not found in $PATH
    ///   exit status 2
    ///   signal: interrupt
    ///   signal: segmentation fault (core dumped)
    /// For StartFailed: "<failedOp> <failedPath>: <reason>", e.g.
    /// "fork/exec /usr/bin/git: permission denied". Empty when ok().
    std::string text() const;
};

/// Finds `name` the way a shell would: a name containing "/" is used as
/// given; otherwise each PATH element is tried in order (an empty element is
/// the current directory). A candidate counts when it exists, is not a
/// directory and is executable for this process. PATH unset or empty means
/// not found. Returns an absolute path (or the name as given when it has a
/// "/").
std::optional<std::string> findProgram(const std::string& name);

/// Runs `program args...` with standard input from the null device and
/// standard output and error both written, in order, into `output`. Working
/// directory and environment are velk's own.
Outcome runCaptured(const std::string& program, const std::vector<std::string>& args,
                    std::string& output);

/// Runs `program args...` on velk's own three streams (the shared terminal).
/// When `cwd` is given the child starts there, and its environment is velk's
/// own with PWD set to `cwd` (which must be absolute). Without `cwd` the
/// environment is inherited unchanged. A `cwd` that is not a directory gives
/// StartFailed with ENOENT/ENOTDIR and starts nothing.
Outcome runInteractive(const std::string& program, const std::vector<std::string>& args,
                       const std::optional<std::string>& cwd = std::nullopt);

/// While a package action has a child on the shared terminal, a Ctrl-C goes
/// to the whole foreground process group. velk must survive it to clean up,
/// so, like system(3), it ignores SIGINT and SIGQUIT for the guard's
/// lifetime. Children started meanwhile get default dispositions (unless
/// the signal was already ignored when the guard was made: nohup keeps
/// working) and the signal mask from before the guard.
///
/// Use one guard per action, around the child runs and the clean-up after
/// them (a guard made while another is active leaves everything to the outer
/// one). Report each child's outcome with note(); when the action is done,
/// finish() restores the dispositions and, if a child was ended by SIGINT or
/// SIGQUIT, flushes stdio and ends velk by that same signal (without a core
/// file) so that the shell sees the interruption. finish() returns only when
/// no such signal was noted. The destructor restores dispositions without
/// re-raising.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    void note(const Outcome& outcome);
    void finish();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace sys
