#include "sys/interrupt.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "sys/guard_link.hpp"

namespace sys {

namespace {

constexpr int kCaught[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The state of the one active guard. The handler touches only the
// sig_atomic_t variables below and makes only system calls (getpid, getsid,
// kill), all safe in a signal handler.
struct GuardState {
    struct sigaction old[4]{};  // by the index in kCaught
    struct sigaction oldPipe {};
    detail::ChildSignals child{};
    sigset_t caught{};     // the signals the handler is installed for
    int childEndedBy = 0;  // SIGINT or SIGQUIT that ended a child (main flow only)
};

GuardState* active = nullptr;
GuardState state;

// A child being waited for: its pid (0: a free slot) and a bit per signal
// that childStarted() passed on to it already.
struct RunningChild {
    volatile sig_atomic_t pid;
    volatile sig_atomic_t passedAtStart;
};
RunningChild running[detail::kMaxRunning];

volatile sig_atomic_t stopSignal = 0;     // the first SIGTERM or SIGHUP received
volatile sig_atomic_t idleInterrupt = 0;  // SIGINT or SIGQUIT received with no child
volatile sig_atomic_t forNextChild = 0;   // received with no child: for the next one

// Whether the signal described by `si` evidently reached velk's whole
// process group, and so the child too (see the header).
bool reachedTheGroup(int sig, const siginfo_t* si) {
    const pid_t self = getpid();
    const pid_t leader = getsid(0);
    if (si->si_code == SI_KERNEL) return !(sig == SIGHUP && leader == self);
    return si->si_code == SI_USER && si->si_pid == leader && leader != self;
}

void onSignal(int sig, siginfo_t* si, void*) {
    const int savedErrno = errno;
    if ((sig == SIGTERM || sig == SIGHUP) && stopSignal == 0) stopSignal = sig;
    const bool toGroup = reachedTheGroup(sig, si);
    bool anyChild = false;
    for (RunningChild& c : running) {
        const pid_t child = c.pid;
        if (child <= 0) continue;
        anyChild = true;
        if (c.passedAtStart & (1 << sig))
            c.passedAtStart = c.passedAtStart & ~(1 << sig);
        else if (!toGroup)
            kill(child, sig);
    }
    if (!anyChild) {
        if ((sig == SIGINT || sig == SIGQUIT) && idleInterrupt == 0) idleInterrupt = sig;
        forNextChild = sig;
    }
    errno = savedErrno;
}

void setDefault(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

// The signal finish() reports, or 0.
int endingSignal() {
    if (stopSignal != 0) return stopSignal;
    if (active->childEndedBy != 0) return active->childEndedBy;
    return idleInterrupt;
}

void restore() {
    for (size_t i = 0; i < std::size(kCaught); ++i)
        if (sigismember(&active->caught, kCaught[i]))
            sigaction(kCaught[i], &active->old[i], nullptr);
    sigaction(SIGPIPE, &active->oldPipe, nullptr);
    active = nullptr;
}

}  // namespace

namespace detail {

const ChildSignals* childSignals() {
    return active == nullptr ? nullptr : &active->child;
}

void blockCaught(sigset_t& old) {
    sigprocmask(SIG_BLOCK, active == nullptr ? nullptr : &active->caught, &old);
}

void restoreMask(const sigset_t& old) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void childStarted(pid_t pid) {
    if (active == nullptr) return;
    RunningChild* slot = nullptr;
    for (RunningChild& c : running)
        if (c.pid == 0) {
            slot = &c;
            break;
        }
    if (slot == nullptr) return;  // more than the runner ever starts at once
    slot->passedAtStart = 0;
    slot->pid = pid;
    if (const int sig = forNextChild; sig != 0) {
        forNextChild = 0;
        kill(pid, sig);
    }
    // A signal that arrived while the child was being started waits, held
    // back, in velk alone: even one from the terminal missed the child, which
    // was not in the group yet. It goes on to the child now, once; the
    // handler, which runs when the mask is restored, then leaves it be.
    sigset_t pending;
    if (sigpending(&pending) != 0) return;
    for (const int sig : kCaught) {
        if (sigismember(&pending, sig) == 1 && sigismember(&active->caught, sig) == 1) {
            kill(pid, sig);
            slot->passedAtStart = slot->passedAtStart | (1 << sig);
        }
    }
}

void childExited(pid_t pid) {
    for (RunningChild& c : running)
        if (c.pid == pid) {
            c.pid = 0;
            c.passedAtStart = 0;
        }
}

bool stopping() {
    return active != nullptr && endingSignal() != 0;
}

void childEnded(int sig) {
    if (active == nullptr) return;
    // Only a signal that velk itself would act on counts: one it was started
    // ignoring is not caught.
    if ((sig == SIGINT || sig == SIGQUIT) && sigismember(&active->caught, sig) &&
        active->childEndedBy == 0)
        active->childEndedBy = sig;
}

}  // namespace detail

InterruptGuard::InterruptGuard() {
    if (active != nullptr) return;  // the outer guard keeps the state
    state = GuardState{};
    for (RunningChild& c : running) {
        c.pid = 0;
        c.passedAtStart = 0;
    }
    stopSignal = 0;
    idleInterrupt = 0;
    forNextChild = 0;
    GuardState& s = state;
    sigprocmask(SIG_SETMASK, nullptr, &s.child.mask);
    sigemptyset(&s.child.toDefault);
    sigemptyset(&s.caught);

    struct sigaction catcher {};
    catcher.sa_sigaction = onSignal;
    catcher.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&catcher.sa_mask);
    for (int sig : kCaught) sigaddset(&catcher.sa_mask, sig);
    for (size_t i = 0; i < std::size(kCaught); ++i) {
        sigaction(kCaught[i], nullptr, &s.old[i]);
        if (s.old[i].sa_handler == SIG_IGN) continue;  // nohup and friends stay in force
        sigaction(kCaught[i], &catcher, nullptr);
        sigaddset(&s.caught, kCaught[i]);
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &s.oldPipe);
    if (s.oldPipe.sa_handler != SIG_IGN) sigaddset(&s.child.toDefault, SIGPIPE);

    owner_ = true;
    active = &s;
}

InterruptGuard::~InterruptGuard() {
    if (owner_ && active != nullptr) restore();
}

void InterruptGuard::childInterrupted(int sig) {
    detail::childEnded(sig);
}

bool InterruptGuard::stopping() const {
    return detail::stopping();
}

int InterruptGuard::finish() {
    if (!owner_ || active == nullptr) return 0;
    const int sig = endingSignal();
    restore();
    return sig;
}

void endBySignal(int sig) {
    if (sig == 0) return;
    std::fflush(nullptr);
    struct rlimit noCore {};
    setrlimit(RLIMIT_CORE, &noCore);
    setDefault(sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action ends the process
}

}  // namespace sys
