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
//   own output, so that velk's lines and the child's appear in order.
// - An inherited "ignore SIGCHLD" is lifted while a child runs, as it would
//   make the child's exit status impossible to collect.
// - While an InterruptGuard (sys/interrupt.hpp) is active, children start
//   with the dispositions and mask velk had before it, a signal velk
//   receives is passed on to the running child as the guard describes, and
//   a child's ending by SIGINT or SIGQUIT is recorded for the guard by the
//   runner itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sys {

/// How a child run ended, or why it never started.
struct Outcome {
    enum class Kind {
        NotRun,       ///< nothing was tried (a default Outcome)
        NotFound,     ///< the program is not on PATH
        StartFailed,  ///< found, but could not be started (errno in `code`)
        Exited,       ///< ran and exited; `code` is the exit status
        Signaled,     ///< ended by signal `code`
    };
    Kind kind = Kind::NotRun;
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
    ///   not started (for NotRun)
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

/// At most this much of a child's captured output is kept: the end, where
/// the reason for a failure usually is.
inline constexpr size_t kCapturedLimit = 64 * 1024;

/// Runs `program args...` with standard input from the null device and
/// standard output and error both written, in order, into `output`. Working
/// directory and environment are velk's own. Of more than kCapturedLimit
/// bytes only the last kCapturedLimit are kept, after a first line
/// "[... N bytes of earlier output left out ...]"; the rest is read and
/// dropped, so the child never blocks on a full pipe.
Outcome runCaptured(const std::string& program, const std::vector<std::string>& args,
                    std::string& output);

/// Runs `program args...` on velk's own three streams (the shared terminal).
/// When `cwd` is given the child starts there: a relative `cwd` is taken
/// from velk's working directory as it is, so it works where velk's own
/// absolute path does not (longer than PATH_MAX, or below a directory the
/// user cannot search). The child's environment is then velk's own with PWD
/// set to the absolute path of `cwd`; when that cannot be told (getcwd
/// fails) PWD is removed, since an inherited one would name another
/// directory. Without `cwd` the environment is inherited unchanged. A `cwd`
/// that is not a directory gives StartFailed with ENOENT/ENOTDIR and starts
/// nothing. With `dirFd`, a descriptor open on the directory that `cwd`
/// names, the child starts in that very directory (fchdir) whatever `cwd`
/// leads to by then, and `cwd` serves for PWD only.
Outcome runInteractive(const std::string& program, const std::vector<std::string>& args,
                       const std::optional<std::string>& cwd = std::nullopt, int dirFd = -1);

}  // namespace sys
