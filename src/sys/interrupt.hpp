// Keeping velk alive to clean up while a package action runs its tools.
#pragma once

namespace sys {

/// While a package action has a child on the shared terminal, velk must
/// survive the signals that stop programs, wait for the child, clean up and
/// only then end. For the guard's lifetime:
/// - SIGINT, SIGQUIT, SIGTERM and SIGHUP are caught. Each child that
///   velk starts gets such a signal that velk received (see "Passing a
///   signal on" below) and is waited for as usual.
/// - SIGPIPE is ignored, so that writing to a closed standard output or
///   error fails quietly instead of ending velk before the clean-up.
/// - Children start with the dispositions and the signal mask velk had
///   before the guard: a caught signal is at its default in the child, and
///   a signal velk was started ignoring (nohup, a background job of a
///   non-interactive shell) stays ignored in the child too.
/// - A signal that velk was started ignoring stays ignored by velk: it never
///   ends velk, whatever a child died of.
///
/// Passing a signal on. A signal from the terminal (Ctrl-C, Ctrl-\\, the
/// hang-up when the terminal's controlling process ends) goes to the whole
/// foreground process group, and the children are in velk's group: they
/// have it already, with the tools they started, and a second copy would
/// make a tool that handles it (makepkg does) run its handler twice. So velk
/// tells by the sender whom a signal reached:
/// - sent by the kernel: the whole group (a terminal key, or the hang-up
///   sent to the foreground group when the terminal's controlling process
///   ends), unless it is a hang-up and velk leads its own session: then the
///   terminal sent it to velk alone. Nothing is passed on.
/// - sent by the leader of velk's session (the shell owning the terminal,
///   which may have signalled velk alone, `kill PID`, or the whole job,
///   `kill %job` and the hang-up it passes on), or from outside velk's pid
///   namespace (a supervisor, which may signal one process or all of them):
///   either. Nothing is passed on at once; if a child still runs
///   kFollowUpMs later, every child and every process they started gets a
///   SIGTERM.
/// - sent by anyone else (`kill PID`, a child of velk's, timeout): velk
///   alone. The signal goes on at once to every running child (runAll()
///   runs several) and, from the runner's wait, to every process they
///   started (found through /proc, where it is of velk's pid namespace), as
///   the terminal would have sent it to the whole group; kFollowUpMs later,
///   with the children still running, to those started meanwhile and to
///   those that have run another program since (a signal between fork and
///   exec goes to a handler that exec then forgets).
/// A signal that arrives while no child runs goes to the next child that
/// starts, and one that arrives while a child is being started (when even
/// the terminal's misses it) goes to that child as soon as it is there.
/// What remains: a process other than the session leader that signals the
/// whole group (`kill -TERM -PGID`) makes each child receive it twice.
///
/// How velk ends: finish() restores the dispositions and tells, after the
/// clean-up, which signal velk is to end by:
/// - SIGTERM or SIGHUP, the first that velk received, or a SIGINT or SIGQUIT
///   from a sender that may have signalled velk alone and was followed up
///   as above: velk was told to stop;
/// - otherwise SIGINT or SIGQUIT when a child was ended by it, or velk
///   received it while no child ran. A child that handles the interruption
///   and exits decides by its status, as a shell would.
/// The guard never ends velk itself: the signal travels up as the action's
/// outcome, and main() ends velk by it (endBySignal()).
///
/// Use one guard per action, around all its child runs and the clean-up
/// after them (a guard made while another is active leaves everything to
/// the outer one); check stopping() before each further step. The
/// destructor restores the dispositions without ending velk.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    /// True once finish() will report a signal: start no further step, only
    /// clean up.
    bool stopping() const;
    /// Restores the dispositions; the signal velk is to end by, or 0. A
    /// guard made inside another one reports 0 and leaves it to the outer.
    int finish();

    /// Records that the last child was interrupted by `sig` (SIGINT or
    /// SIGQUIT) although it exited normally: a tool that catches the signal
    /// to clean up and then exits with 128 + sig (pacman does) has been
    /// stopped all the same, and velk must stop too.
    void childInterrupted(int sig);

private:
    bool owner_ = false;  // false for a guard made inside another one
};

/// Ends the process by `sig` as the signal's default action would, after
/// flushing stdio, and without a core file (velk did not crash). Returns at
/// once when `sig` is 0. For main(), which alone ends velk.
void endBySignal(int sig);

}  // namespace sys
