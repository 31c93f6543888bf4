// What the runner and the interrupt guard share: internal to sys/, not for
// callers.
#pragma once

#include <signal.h>
#include <sys/types.h>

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
/// arrived meanwhile is then passed on to the new child.
void blockCaught(sigset_t& old);
void restoreMask(const sigset_t& old);
void childStarted(pid_t pid);

/// Called once the child has ended but before it is reaped: its pid stays
/// reserved until then, so a signal passed on can never reach a stranger.
void childExited();

/// Called once the child is reaped, with the signal that ended it (0 when it
/// exited): records an ending by SIGINT or SIGQUIT for the guard.
void childEnded(int endedBy);

}  // namespace detail
}  // namespace sys
