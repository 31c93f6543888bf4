// What the runner and the interrupt guard share: internal to sys/, not for
// callers.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>

namespace sys {
namespace detail {

/// How a child must start while a guard is active.
struct ChildSignals {
    sigset_t toDefault;  ///< dispositions the child gets back (velk ignores them)
    sigset_t mask;       ///< the signal mask from before the guard
};

/// The active guard's settings for a child, or nullptr without a guard.
const ChildSignals* childSignals();

/// Brackets the start of a child. blockCaught() holds back the signals that
/// the guard catches, so that none is handled between the start and
/// childStarted(); restoreMask() lets them through again, and a signal that
/// arrived meanwhile is then passed on to the new child. Up to kMaxRunning
/// children are known to the guard at once; each gets what is passed on.
void blockCaught(sigset_t& old);
void restoreMask(const sigset_t& old);
void childStarted(pid_t pid);

/// The most children the guard keeps track of at once.
inline constexpr size_t kMaxRunning = 8;

/// Called once the child has ended but before it is reaped: its pid stays
/// reserved until then, so a signal passed on can never reach a stranger.
void childExited(pid_t pid);

/// True while a guard is active and will end velk: start nothing more.
bool stopping();

/// For the runner while it waits for its children, whenever its wait is
/// interrupted or has timed out: passes a received signal on where the
/// handler cannot (to the processes the children started, and kFollowUpMs
/// later to those started meanwhile), and follows up one whose sender may
/// have signalled the whole group with a SIGTERM to every tool once
/// kFollowUpMs have passed with the tools still running.
/// Returns how long the runner may wait before calling again, in
/// milliseconds, or -1 for as long as it likes.
int passOn();

/// How long the tools have to end by a signal that may have reached them
/// with velk before velk sends them a SIGTERM; and how long after passing a
/// signal on to the processes the children started velk looks again.
inline constexpr int kFollowUpMs = 500;

/// Called once the child is reaped, with the signal that ended it (0 when it
/// exited): records an ending by SIGINT or SIGQUIT for the guard.
void childEnded(int endedBy);

}  // namespace detail
}  // namespace sys
