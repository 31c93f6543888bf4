#include "sys/interrupt.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sys/guard_link.hpp"

namespace sys {

namespace {

constexpr int kCaught[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The state of the one active guard. The handler touches only the
// sig_atomic_t variables below and makes only system calls (getpid, getsid,
// kill), all safe in a signal handler.
// A process below velk's children, and the program it runs (its comm): a
// process that has run another program since (fork, then exec) is another
// tool. A signal that reached it between the two went to the handler it
// inherited, and exec has forgotten it.
struct Descendant {
    pid_t pid = 0;
    std::string comm;
    bool operator==(const Descendant&) const = default;
};

struct GuardState {
    struct sigaction old[4]{};  // by the index in kCaught
    struct sigaction oldPipe {};
    detail::ChildSignals child{};
    sigset_t caught{};     // the signals the handler is installed for
    int childEndedBy = 0;  // SIGINT or SIGQUIT that ended a child (main flow only)
    // For passOn() (main flow only): when it looks again, the signal sent to
    // velk alone and whom it went to already, and whether a SIGTERM is due.
    long long followUpAt = -1;
    int aloneSignal = 0;
    std::vector<Descendant> passedTo;
    bool termDue = false;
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

volatile sig_atomic_t stopSignal = 0;     // the first signal that told velk to stop
volatile sig_atomic_t idleInterrupt = 0;  // SIGINT or SIGQUIT received with no child
volatile sig_atomic_t forNextChild = 0;   // received with no child: for the next one
// For the main flow (passOn()): a signal sent to velk alone, to pass on to
// the children's own descendants; one whose sender may have signalled the
// whole group, to follow up with a SIGTERM if the tools still run.
volatile sig_atomic_t forDescendants = 0;
volatile sig_atomic_t toFollowUp = 0;

// Whom a received signal reached besides velk (see the header).
enum class Reach {
    Group,   // the whole process group: the children have it already
    Alone,   // velk alone: pass it on
    Unsure,  // either: follow it up if the tools still run after a while
};

Reach reachOf(int sig, const siginfo_t* si) {
    const pid_t self = getpid();
    const pid_t leader = getsid(0);
    if (si->si_code == SI_KERNEL)
        return sig == SIGHUP && leader == self ? Reach::Alone : Reach::Group;
    if (si->si_code != SI_USER && si->si_code != SI_QUEUE) return Reach::Alone;  // raise()
    // From outside velk's pid namespace: a supervisor, which may signal one
    // process or a whole group.
    if (si->si_pid == 0) return Reach::Unsure;
    // The shell that leads velk's session: `kill PID` or `kill %job`.
    if (si->si_pid == leader && leader != self) return Reach::Unsure;
    return Reach::Alone;
}

void onSignal(int sig, siginfo_t* si, void*) {
    const int savedErrno = errno;
    const Reach reach = reachOf(sig, si);
    // SIGTERM and SIGHUP tell velk to stop. An interruption is decided by
    // how the tool ends, as in a shell, unless velk cannot tell whether the
    // tool got it: then velk sees to it that the tools stop, and stops too.
    if ((sig == SIGTERM || sig == SIGHUP || reach == Reach::Unsure) && stopSignal == 0)
        stopSignal = sig;
    bool anyChild = false;
    for (RunningChild& c : running) {
        const pid_t child = c.pid;
        if (child <= 0) continue;
        anyChild = true;
        if (c.passedAtStart & (1 << sig))
            c.passedAtStart = c.passedAtStart & ~(1 << sig);
        else if (reach == Reach::Alone)
            kill(child, sig);
    }
    if (!anyChild) {
        if ((sig == SIGINT || sig == SIGQUIT) && idleInterrupt == 0) idleInterrupt = sig;
        forNextChild = sig;
    } else if (reach == Reach::Alone) {
        forDescendants = sig;
    } else if (reach == Reach::Unsure) {
        toFollowUp = sig;
    }
    errno = savedErrno;
}

// The processes below `roots`, found through the parent of each process in
// /proc. What cannot be read is passed over: a process that has ended
// meanwhile needs nothing more.
std::vector<Descendant> descendantsOf(std::vector<pid_t> roots) {
    struct Entry {
        Descendant process;
        pid_t parent;
    };
    std::vector<Entry> parentOf;
    // Only a /proc of velk's own pid namespace names velk's children by the
    // pids velk knows them by.
    char self[32] = {};
    const ssize_t len = readlink("/proc/self", self, sizeof self - 1);
    if (len <= 0 || std::strtol(self, nullptr, 10) != getpid()) return {};
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* e = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char buf[512];
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            close(fd);
            if (n <= 0) continue;
            buf[n] = '\0';
            // "PID (COMM) STATE PPID ...", where COMM may hold anything.
            const char* open = std::strchr(buf, '(');
            const char* close = std::strrchr(buf, ')');
            int ppid = 0;
            char runState = 0;
            if (open == nullptr || close == nullptr || close < open ||
                std::sscanf(close + 1, " %c %d", &runState, &ppid) != 2)
                continue;
            parentOf.push_back({{static_cast<pid_t>(pid), std::string(open + 1, close)},
                                static_cast<pid_t>(ppid)});
        }
        closedir(proc);
    }
    std::vector<Descendant> found;
    for (size_t i = 0; i < roots.size(); ++i)
        for (const Entry& e : parentOf)
            if (e.parent == roots[i]) {
                roots.push_back(e.process.pid);
                found.push_back(e.process);
            }
    return found;
}

long long nowMs() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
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

int passOn() {
    if (active == nullptr) return -1;
    sigset_t old;
    blockCaught(old);
    const int alone = forDescendants;
    const int unsure = toFollowUp;
    forDescendants = 0;
    toFollowUp = 0;
    std::vector<pid_t> children;
    for (const RunningChild& c : running)
        if (const pid_t pid = c.pid; pid > 0) children.push_back(pid);
    restoreMask(old);
    GuardState& s = *active;
    if (children.empty()) {
        s.followUpAt = -1;
        s.aloneSignal = 0;
        s.passedTo.clear();
        s.termDue = false;
        return -1;
    }
    // What a group's signal would have reached too: the tools the children
    // started, such as the compiler a build waits for; and once more, a
    // little later, those started meanwhile.
    if (alone != 0) {
        s.aloneSignal = alone;
        for (const Descendant& d : descendantsOf(children)) {
            kill(d.pid, alone);
            s.passedTo.push_back(d);
        }
    }
    if (unsure != 0) s.termDue = true;
    if ((alone != 0 || unsure != 0) && s.followUpAt < 0) s.followUpAt = nowMs() + kFollowUpMs;
    if (s.followUpAt < 0) return -1;
    const long long left = s.followUpAt - nowMs();
    if (left > 0) return static_cast<int>(left);
    s.followUpAt = -1;
    const std::vector<Descendant> below = descendantsOf(children);
    if (s.aloneSignal != 0)
        for (const Descendant& d : below)
            if (std::find(s.passedTo.begin(), s.passedTo.end(), d) == s.passedTo.end())
                kill(d.pid, s.aloneSignal);
    // Still running after a signal that may have reached them: it evidently
    // went to velk alone.
    if (s.termDue) {
        for (const Descendant& d : below) kill(d.pid, SIGTERM);
        for (const pid_t pid : children) kill(pid, SIGTERM);
    }
    s.aloneSignal = 0;
    s.passedTo.clear();
    s.termDue = false;
    return -1;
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
    forDescendants = 0;
    toFollowUp = 0;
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
