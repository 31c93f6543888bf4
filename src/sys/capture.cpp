#include "sys/capture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sys/guard_link.hpp"

extern char** environ;

namespace sys {

namespace {

Outcome failedStart(const std::string& program, const char* op, const std::string& path, int err) {
    Outcome o;
    o.kind = Outcome::Kind::StartFailed;
    o.code = err;
    o.program = program;
    o.failedOp = op;
    o.failedPath = path;
    return o;
}

// The descriptors of one run, closed however it ends.
struct Fds {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int pidfd = -1;
    ~Fds() {
        for (int fd : {out[0], out[1], err[0], err[1], pidfd})
            if (fd >= 0) close(fd);
    }
    void closeWriteEnds() {
        close(out[1]);
        close(err[1]);
        out[1] = err[1] = -1;
    }
};

// Starts the child with its standard output and error on the two pipes and
// the guard's signal settings; the pid, or -1 with the errno in `rc`.
pid_t start(const std::string& path, const std::string& program,
            const std::vector<std::string>& args, Fds& fds, int& rc) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) return -1;
    if ((rc = posix_spawnattr_init(&attr)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    auto keep = [&rc](int r) {
        if (r != 0 && rc == 0) rc = r;
    };
    keep(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0));
    keep(posix_spawn_file_actions_adddup2(&actions, fds.out[1], 1));
    keep(posix_spawn_file_actions_adddup2(&actions, fds.err[1], 2));
    if (const detail::ChildSignals* child = detail::childSignals()) {
        keep(posix_spawnattr_setsigdefault(&attr, &child->toDefault));
        keep(posix_spawnattr_setsigmask(&attr, &child->mask));
        keep(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    std::vector<std::string> store{program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (rc == 0) {
        std::fflush(nullptr);
        sigset_t old;
        detail::blockCaught(old);
        rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
        if (rc == 0) detail::childStarted(pid);
        detail::restoreMask(old);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Appends what `fd` has to `into`, keeping the head (`head`) or the tail of
// at most `limit` bytes; false at end of file or on an error.
bool readSome(int fd, std::string& into, size_t limit, bool head, bool& cut) {
    char buf[16384];
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    const auto n = static_cast<size_t>(got);
    if (head) {
        const size_t room = limit - into.size();
        into.append(buf, n < room ? n : room);
        if (n > room) cut = true;
    } else {
        into.append(buf, n);
        if (into.size() > limit) into.erase(0, into.size() - limit);
    }
    return true;
}

// Reads both pipes to their end. With a pidfd the reading also ends once the
// child has exited and the pipes are drained, so that a grandchild holding a
// write end cannot stall velk.
void readBoth(Fds& fds, size_t limit, Split& split) {
    bool open[2] = {true, true};
    bool childGone = false;
    bool errCut = false;
    while (open[0] || open[1]) {
        pollfd p[3] = {{open[0] ? fds.out[0] : -1, POLLIN, 0},
                       {open[1] ? fds.err[0] : -1, POLLIN, 0},
                       {childGone ? -1 : fds.pidfd, POLLIN, 0}};
        const int rc = poll(p, 3, childGone ? 0 : -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (rc == 0) return;  // the child is gone and the pipes are drained
        if ((p[2].revents & POLLIN) != 0) childGone = true;
        const short ready = POLLIN | POLLHUP | POLLERR;
        if (open[0] && (p[0].revents & ready) != 0)
            open[0] = readSome(fds.out[0], split.out, limit, true, split.outCut);
        if (open[1] && (p[1].revents & ready) != 0)
            open[1] = readSome(fds.err[0], split.err, kSplitErrLimit, false, errCut);
    }
}

// Waits for the child the way the guard needs it: first without reaping,
// so that its pid stays reserved while the guard lets go of it.
Outcome reap(pid_t pid, const std::string& program, const std::string& path) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    detail::childExited();
    int ws = 0;
    Outcome o;
    o.program = program;
    while (waitpid(pid, &ws, 0) < 0) {
        if (errno != EINTR) {
            o = failedStart(program, "wait", path, errno);
            detail::childEnded(o.kind == Outcome::Kind::Signaled ? o.code : 0);
            return o;
        }
    }
    if (WIFSIGNALED(ws)) {
        o.kind = Outcome::Kind::Signaled;
        o.code = WTERMSIG(ws);
        o.coreDumped = WCOREDUMP(ws);
    } else {
        o.kind = Outcome::Kind::Exited;
        o.code = WEXITSTATUS(ws);
    }
    detail::childEnded(o.kind == Outcome::Kind::Signaled ? o.code : 0);
    return o;
}

}  // namespace

Split runSplit(const std::string& program, const std::vector<std::string>& args, size_t limit) {
    Split split;
    const auto path = findProgram(program, std::getenv("PATH"));
    if (!path) {
        split.outcome.kind = Outcome::Kind::NotFound;
        split.outcome.program = program;
        return split;
    }
    Fds fds;
    if (pipe2(fds.out, O_CLOEXEC) != 0 || pipe2(fds.err, O_CLOEXEC) != 0) {
        split.outcome = failedStart(program, "pipe", *path, errno);
        return split;
    }
    // An inherited "ignore SIGCHLD" would let the kernel reap the child.
    struct sigaction oldChld {};
    sigaction(SIGCHLD, nullptr, &oldChld);
    const bool restoreChld = oldChld.sa_handler == SIG_IGN;
    if (restoreChld) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGCHLD, &dfl, nullptr);
    }
    int rc = 0;
    const pid_t pid = start(*path, program, args, fds, rc);
    fds.closeWriteEnds();
    if (pid < 0) {
        split.outcome = failedStart(program, "fork/exec", *path, rc);
    } else {
#ifdef SYS_pidfd_open
        fds.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
        readBoth(fds, limit, split);
        split.outcome = reap(pid, program, *path);
    }
    if (restoreChld) sigaction(SIGCHLD, &oldChld, nullptr);
    return split;
}

}  // namespace sys
