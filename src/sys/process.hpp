// Running outside tools: the one place where velk starts child processes.
//
// A child is described by one Child value and started by run(). Contract:
// - The program is looked up on the PATH of the environment the child is
//   given, by velk itself before anything is spawned (see findProgram), so
//   "not found" is known up front and its text is exact. The resolved
//   absolute path is what gets executed.
// - Arguments are passed as a vector; no shell is involved.
// - Each call waits for its children to end (retrying on EINTR) and reports
//   how each ended as an Outcome; runAll() runs several at once.
// - Children stay in velk's process group (the terminal's foreground group).
// - Before a child starts, every stdio stream is flushed; callers flush their
//   own output, so that velk's lines and the child's appear in order.
// - An inherited "ignore SIGCHLD" is lifted while a child runs, as it would
//   make the child's exit status impossible to collect.
// - While an InterruptGuard (sys/interrupt.hpp) is active, children start
//   with the dispositions and mask velk had before it, a signal velk
//   receives is passed on to every running child and what it started as the
//   guard describes (the runner's wait wakes for that), and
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

/// Finds `name` the way a shell would, in `path` (the value of a PATH
/// variable; nullptr when there is none): a name containing "/" is used as
/// given; otherwise each element is tried in order (an empty element is the
/// current directory). A candidate counts when it exists, is not a directory
/// and is executable for this process. No PATH or an empty one means not
/// found. Returns an absolute path (or the name as given when it has a "/").
std::optional<std::string> findProgram(const std::string& name, const char* path);

/// At most this much of a child's captured output is kept: the end, where
/// the reason for a failure usually is.
inline constexpr size_t kCapturedLimit = 64 * 1024;

/// What is kept of a child whose standard output is data, read apart from
/// its standard error (Child::split).
struct Split {
    Outcome outcome;      ///< left to the caller: run() returns it
    std::string out;      ///< standard output: at most the first `splitLimit` bytes
    bool outCut = false;  ///< more came; the rest was read and dropped
    std::string err;      ///< standard error: at most its last `splitErrLimit` bytes
};

/// Of standard error, which holds the tool's messages, only the end is kept:
/// the reason for a failure is its last line.
inline constexpr size_t kSplitErrLimit = 16 * 1024;

/// One child process, described whole before it starts.
struct Child {
    /// Looked up on the PATH of the child's own environment (findProgram).
    std::string program{};
    std::vector<std::string> args{};
    /// Where the child starts; nullopt: velk's own working directory. A
    /// relative `dir` is taken from velk's working directory as it is, so it
    /// works where velk's own absolute path does not (longer than PATH_MAX,
    /// or below a directory the user cannot search). The child's PWD is then
    /// the absolute path of `dir`; when that cannot be told (getcwd fails)
    /// PWD is removed, since an inherited one would name another directory.
    /// A `dir` that is not a directory gives StartFailed ("chdir", with
    /// ENOENT/ENOTDIR) and starts nothing.
    std::optional<std::string> dir{};
    /// With `dir`, a descriptor open on the directory that `dir` names: the
    /// child starts in that very directory (fchdir) whatever `dir` leads to
    /// by then, and `dir` serves for PWD only.
    int dirFd = -1;
    /// Changes to the environment the child is given, after PWD: "VAR=value"
    /// sets VAR, "VAR" removes it.
    std::vector<std::string> envChanges{};
    /// nullptr: the child runs on velk's own three streams (the shared
    /// terminal). Otherwise its standard input is the null device and its
    /// standard output and error are both appended, in order, to
    /// `*captured`. Of more than kCapturedLimit bytes only the last
    /// kCapturedLimit are kept, after a first line "[... N bytes of earlier
    /// output left out ...]"; the rest is read and dropped, so the child
    /// never blocks on a full pipe.
    std::string* captured = nullptr;
    /// With `captured` nullptr: when set, standard input is the null device
    /// and standard output and standard error are read through two pipes
    /// into `split->out` and `split->err` (appended to what they hold), as
    /// Split describes, with `splitLimit` as the head kept of standard
    /// output. Both are read to their end, so the child never blocks on a
    /// full pipe; memory stays within `splitLimit` plus `splitErrLimit` and a
    /// read buffer.
    Split* split = nullptr;
    size_t splitLimit = 0;
    /// The tail of standard error kept; more for a tool whose answer is in
    /// its messages (pacman's "target not found" lines, one per target).
    size_t splitErrLimit = kSplitErrLimit;
};

/// Runs `child` with `environment` (a null-terminated list of "VAR=value")
/// and its changes as its environment, and waits for it to end.
Outcome run(const Child& child, char* const* environment);

/// run() with velk's own environment.
Outcome run(const Child& child);

/// The most children runAll() has running at once.
inline constexpr size_t kMaxJobs = 8;

/// What runAll() does once a child has failed (not ended with status 0, or
/// not started).
enum class OnFailure {
    RunTheRest,   ///< every child still runs
    StartNoMore,  ///< no further child starts; those running are waited for
};

/// Runs `children` as run() runs each (same environment rules, output
/// captured or not as each Child says), with up to `jobs` (1 to kMaxJobs)
/// of them running at once, and waits for all that started. The outcomes
/// come in the order of `children`, whatever order they ended in; one that
/// never started is NotRun (with its `program`). Captured output of every
/// running child is read as it comes, so none blocks on a full pipe and each
/// stays within its bounds. The children are started in order; none starts
/// once the active InterruptGuard is stopping, and with StartNoMore none
/// after a failure. A signal that the guard passes on reaches every child
/// running (sys/interrupt.hpp).
std::vector<Outcome> runAll(const std::vector<Child>& children, size_t jobs, OnFailure onFailure,
                            char* const* environment);

/// runAll() with velk's own environment.
std::vector<Outcome> runAll(const std::vector<Child>& children, size_t jobs, OnFailure onFailure);

}  // namespace sys
