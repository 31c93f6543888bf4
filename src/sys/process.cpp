#include "sys/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "base/os_texts.hpp"
#include "base/quote.hpp"
#include "sys/guard_link.hpp"

extern char** environ;

namespace sys {

namespace {

std::string currentDir() {
    std::string buf(256, '\0');
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

Outcome notFound(const std::string& program) {
    Outcome o;
    o.kind = Outcome::Kind::NotFound;
    o.program = program;
    return o;
}

Outcome startFailed(const std::string& program, const char* op, std::string path, int err) {
    Outcome o;
    o.kind = Outcome::Kind::StartFailed;
    o.code = err;
    o.program = program;
    o.failedOp = op;
    o.failedPath = std::move(path);
    return o;
}

Outcome fromWaitStatus(const std::string& program, int ws) {
    Outcome o;
    o.program = program;
    if (WIFSIGNALED(ws)) {
        o.kind = Outcome::Kind::Signaled;
        o.code = WTERMSIG(ws);
        o.coreDumped = WCOREDUMP(ws);
    } else {
        o.kind = Outcome::Kind::Exited;
        o.code = WEXITSTATUS(ws);
    }
    return o;
}

// Owns the spawn attributes and file actions of one start. Every
// posix_spawn* call is checked: the first failure is kept in `error` (an
// errno value) and reported instead of starting a child that is set up only
// in part.
class SpawnSetup {
public:
    SpawnSetup() {
        attrReady_ = check(posix_spawnattr_init(&attr));
        actionsReady_ = check(posix_spawn_file_actions_init(&actions));
        // Under a guard the child must not inherit what velk ignores or
        // blocks for it, only what velk was started with.
        if (const detail::ChildSignals* child = detail::childSignals()) {
            check(posix_spawnattr_setsigdefault(&attr, &child->toDefault));
            check(posix_spawnattr_setsigmask(&attr, &child->mask));
            check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
        }
    }
    ~SpawnSetup() {
        if (actionsReady_) posix_spawn_file_actions_destroy(&actions);
        if (attrReady_) posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool check(int rc) {
        if (rc != 0 && error == 0) error = rc;
        return rc == 0;
    }

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    int error = 0;

private:
    bool attrReady_ = false;
    bool actionsReady_ = false;
};

// While a child runs, SIGCHLD must not be ignored: an inherited SIG_IGN
// makes the kernel reap children itself and waitpid would find nothing.
class ReapableChildren {
public:
    ReapableChildren() {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGCHLD, nullptr, &old_);
        restore_ = old_.sa_handler == SIG_IGN;
        if (restore_) sigaction(SIGCHLD, &dfl, nullptr);
    }
    ~ReapableChildren() {
        if (restore_) sigaction(SIGCHLD, &old_, nullptr);
    }
    ReapableChildren(const ReapableChildren&) = delete;
    ReapableChildren& operator=(const ReapableChildren&) = delete;

private:
    struct sigaction old_ {};
    bool restore_ = false;
};

struct Argv {
    std::vector<std::string> store;
    std::vector<char*> ptrs;

    Argv(const std::string& program, const std::vector<std::string>& args) {
        store.push_back(program);
        store.insert(store.end(), args.begin(), args.end());
        for (auto& s : store) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
};

// Starts `path`; returns the child's pid, or the errno of the failure. With
// a guard active, the signals it catches are held back until the guard knows
// the child, so that none meant for the child is lost.
std::pair<pid_t, int> spawn(const std::string& path, SpawnSetup& setup, Argv& argv, char** envp) {
    if (setup.error != 0) return {-1, setup.error};
    // Whatever velk has buffered must reach the terminal before the child's
    // own output does.
    std::fflush(nullptr);
    sigset_t old;
    detail::blockCaught(old);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.ptrs.data(), envp);
    if (rc == 0) detail::childStarted(pid);
    detail::restoreMask(old);
    return {pid, rc};
}

// Waits for `pid` to end; a failed wait is reported rather than taken for
// success. The child is first waited for without being reaped, so that the
// guard stops passing signals on to it while its pid is still reserved.
Outcome waitFor(pid_t pid, const std::string& program, const std::string& path) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) break;  // waitpid below reports it
    }
    detail::childExited(pid);
    int ws = 0;
    Outcome o;
    for (;;) {
        if (waitpid(pid, &ws, 0) >= 0) {
            o = fromWaitStatus(program, ws);
            break;
        }
        if (errno != EINTR) {
            o = startFailed(program, "wait", path, errno);
            break;
        }
    }
    detail::childEnded(o.kind == Outcome::Kind::Signaled ? o.code : 0);
    return o;
}

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Keeps at most `limit` bytes of what is appended to `*output` (after what
// it held): the first ones (Head) or the last (Tail), counting the rest.
// Memory stays below twice the limit whatever the child writes.
class Sink {
public:
    enum class Keep { Head, Tail };
    Sink(std::string* output, size_t limit, Keep keep)
        : output_(output), start_(output->size()), limit_(limit), keep_(keep) {}

    void append(const char* data, size_t n) {
        if (keep_ == Keep::Head) {
            const size_t room = limit_ - (output_->size() - start_);
            output_->append(data, n < room ? n : room);
            if (n > room) dropped_ += n - room;
            return;
        }
        output_->append(data, n);
        if (output_->size() - start_ >= 2 * limit_) trim();
    }

    // Leaves the kept part; with `note`, a line in front saying what was
    // left out.
    void done(bool note) {
        trim();
        if (dropped_ == 0 || !note) return;
        output_->insert(start_, "[... " + std::to_string(dropped_) +
                                    " bytes of earlier output left out ...]\n");
    }

    bool cut() const { return dropped_ != 0; }

private:
    void trim() {
        const size_t kept = output_->size() - start_;
        if (keep_ == Keep::Head || kept <= limit_) return;
        const size_t cut = kept - limit_;
        output_->erase(start_, cut);
        dropped_ += cut;
    }

    std::string* output_;
    size_t start_;
    size_t limit_;
    Keep keep_;
    unsigned long long dropped_ = 0;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// One pipe a child writes to, read without blocking.
struct Stream {
    Fd fd;
    Sink sink;
    bool note = false;        // say what was left out (the merged stream)
    bool* cutFlag = nullptr;  // set when something was left out
};

// A started child and what is still read from it.
struct Started {
    pid_t pid = -1;
    std::string program;
    std::string path;
    // With a pidfd, reading also ends once the child has exited and its
    // pipes hold nothing more, so that a background grandchild holding a
    // write end cannot stall velk.
    Fd pidfd;
    bool gone = false;  // the pidfd said the child has exited
    std::vector<Stream> streams;

    // Nothing more to read, and the child has ended or cannot be watched:
    // it can be reaped.
    bool readDone() const { return streams.empty() && (pidfd.get() < 0 || gone); }

    void closeStream(size_t i) {
        streams[i].sink.done(streams[i].note);
        if (streams[i].cutFlag != nullptr) *streams[i].cutFlag = streams[i].sink.cut();
        streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Reads what stream `i` holds now; false once it is at its end (or
    // failed) and closed.
    bool readStream(size_t i, bool drain) {
        char buf[16384];
        for (;;) {
            const ssize_t got = read(streams[i].fd.get(), buf, sizeof buf);
            if (got > 0) {
                streams[i].sink.append(buf, static_cast<size_t>(got));
                if (drain) continue;
                return true;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN && !drain) return true;
            closeStream(i);
            return false;
        }
    }

    // The child has exited: what its pipes hold is all there is.
    void drainAll() {
        while (!streams.empty()) readStream(streams.size() - 1, true);
    }
};

// Waits until at least one of `running` has more to read or has exited, and
// reads it.
// A signal that the interrupt guard has to pass on or follow up is handled
// first; the wait ends when it is due again.
void pump(const std::vector<Started*>& running) {
    const int timeout = detail::passOn();
    std::vector<pollfd> fds;
    for (const Started* s : running) {
        for (const Stream& st : s->streams) fds.push_back({st.fd.get(), POLLIN, 0});
        if (s->pidfd.get() >= 0 && !s->gone) fds.push_back({s->pidfd.get(), POLLIN, 0});
    }
    if (fds.empty()) return;
    const int polled = poll(fds.data(), fds.size(), timeout);
    if (polled == 0) return;  // the caller comes back, and passOn() is due
    if (polled < 0) {
        if (errno == EINTR) return;  // the caller comes back
        // Nothing can be watched any more: what was read is kept, and each
        // child is waited for.
        for (Started* s : running) {
            while (!s->streams.empty()) s->closeStream(s->streams.size() - 1);
            s->pidfd.reset();
        }
        return;
    }
    size_t k = 0;
    for (Started* s : running) {
        const size_t n = s->streams.size();
        std::vector<bool> ready(n);
        for (size_t i = 0; i < n; ++i)
            ready[i] = (fds[k++].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        bool exited = false;
        if (s->pidfd.get() >= 0 && !s->gone) exited = (fds[k++].revents & POLLIN) != 0;
        for (size_t i = n; i-- > 0;)
            if (ready[i]) s->readStream(i, false);
        if (exited) {
            s->gone = true;
            s->drainAll();
        }
    }
}

// A pipe for one of the child's output streams: the write end for the
// child, the read end kept, non-blocking, in `into`.
int openPipe(std::vector<Stream>& into, Sink sink, Fd& writeEnd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return errno;
    Fd readEnd(ends[0]);
    writeEnd = Fd(ends[1]);
    const int flags = fcntl(ends[0], F_GETFL);
    if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    into.push_back({std::move(readEnd), sink});
    return 0;
}

}  // namespace

std::string Outcome::text() const {
    switch (kind) {
        case Kind::NotRun:
            return "not started";
        case Kind::NotFound:
            return "exec: " + base::quote(program) + ": executable file not found in $PATH";
        case Kind::StartFailed:
            return failedOp + " " + failedPath + ": " + base::errnoText(code);
        case Kind::Exited:
            return code == 0 ? std::string() : "exit status " + std::to_string(code);
        case Kind::Signaled:
            return "signal: " + base::signalName(code) + (coreDumped ? " (core dumped)" : "");
    }
    return {};
}

std::optional<std::string> findProgram(const std::string& name, const char* path) {
    if (name.find('/') != std::string::npos) return name;
    if (name.empty()) return std::nullopt;
    if (path == nullptr || *path == '\0') return std::nullopt;
    std::string list = path;
    std::string cwd;
    size_t start = 0;
    for (;;) {
        size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? colon : colon - start);
        std::string candidate = dir.empty() ? name : dir + "/" + name;
        if (candidate[0] != '/') {
            if (cwd.empty()) cwd = currentDir();
            if (!cwd.empty()) candidate = cwd + "/" + candidate;
        }
        if (candidate[0] == '/' && isExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

namespace {

// The name of an environment entry "VAR=value" (or of a removal "VAR").
std::string_view entryName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// The child's environment: `base` with PWD set to `pwd` when `setPwd` (or
// removed when `pwd` is empty), then `changes`, each replacing every entry
// of its name.
std::vector<std::string> childEnvironment(char* const* base, bool setPwd, const std::string& pwd,
                                          const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char* const* e = base; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
    auto apply = [&env](const std::string& change) {
        const std::string_view name = entryName(change);
        // The first entry of the name is replaced, later ones dropped.
        bool placed = false;
        std::vector<std::string> kept;
        for (std::string& e : env) {
            if (entryName(e) != name) {
                kept.push_back(std::move(e));
            } else if (!placed && change.size() > name.size()) {
                kept.push_back(change);
                placed = true;
            }
        }
        if (!placed && change.size() > name.size()) kept.push_back(change);
        env = std::move(kept);
    };
    if (setPwd) apply(pwd.empty() ? std::string("PWD") : "PWD=" + pwd);
    for (const std::string& change : changes) apply(change);
    return env;
}

const char* pathIn(char* const* env) {
    for (char* const* e = env; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, "PATH=", 5) == 0) return *e + 5;
    return nullptr;
}

// Starts `child` into `started`, with a pidfd when `watch` or when its
// output is read; nullopt once it runs, or how it failed to start.
std::optional<Outcome> start(const Child& child, char* const* environment, bool watch,
                             Started& started) {
    const std::string& program = child.program;
    SpawnSetup setup;
    std::vector<std::string> envStore;
    std::vector<char*> envPtrs;
    char* const* envp = environment;
    std::string here;
    bool setPwd = false;
    std::string pwd;
    if (child.dir) {
        const std::string& dir = *child.dir;
        here = currentDir();
        setPwd = true;
        if (dir[0] == '/')
            pwd = dir;
        else if (!here.empty())
            pwd = (here == "/" ? here : here + "/") + dir;
    }
    if (setPwd || !child.envChanges.empty()) {
        envStore = childEnvironment(environment, setPwd, pwd, child.envChanges);
        for (auto& e : envStore) envPtrs.push_back(e.data());
        envPtrs.push_back(nullptr);
        envp = envPtrs.data();
    }

    auto found = findProgram(program, pathIn(envp));
    if (!found) return notFound(program);
    std::string path = *found;
    if (child.dir) {
        // The child's chdir failing would be reported like a missing
        // program, so the directory is checked here first.
        struct stat st {};
        if ((child.dirFd >= 0 ? fstat(child.dirFd, &st) : stat(child.dir->c_str(), &st)) != 0)
            return startFailed(program, "chdir", *child.dir, errno);
        if (!S_ISDIR(st.st_mode)) return startFailed(program, "chdir", *child.dir, ENOTDIR);
        // A relative program path would be resolved in the new directory.
        if (path[0] != '/') {
            if (here.empty()) return startFailed(program, "getcwd", path, errno);
            path = here + "/" + path;
        }
        // The relative name as it is: it works from velk's own directory
        // where the absolute path may not.
        if (child.dirFd >= 0)
            setup.check(posix_spawn_file_actions_addfchdir_np(&setup.actions, child.dirFd));
        else
            setup.check(posix_spawn_file_actions_addchdir_np(&setup.actions, child.dir->c_str()));
    }

    Fd writeEnd, errWriteEnd;
    std::vector<Stream>& streams = started.streams;
    if (child.captured != nullptr || child.split != nullptr) {
        int rc = 0;
        if (child.captured != nullptr) {
            rc =
                openPipe(streams, Sink(child.captured, kCapturedLimit, Sink::Keep::Tail), writeEnd);
            if (rc == 0) streams.back().note = true;
        } else {
            rc = openPipe(streams, Sink(&child.split->out, child.splitLimit, Sink::Keep::Head),
                          writeEnd);
            if (rc == 0) {
                streams.back().cutFlag = &child.split->outCut;
                rc = openPipe(streams,
                              Sink(&child.split->err, child.splitErrLimit, Sink::Keep::Tail),
                              errWriteEnd);
            }
        }
        if (rc != 0) return startFailed(program, "pipe", path, rc);
        const int errFd = errWriteEnd.get() >= 0 ? errWriteEnd.get() : writeEnd.get();
        setup.check(posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0));
        setup.check(posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1));
        setup.check(posix_spawn_file_actions_adddup2(&setup.actions, errFd, 2));
    }

    Argv argv(program, child.args);
    auto [pid, rc] = spawn(path, setup, argv, const_cast<char**>(envp));
    writeEnd.reset();
    errWriteEnd.reset();
    if (rc != 0) return startFailed(program, "fork/exec", path, rc);
    started.pid = pid;
    started.program = program;
    started.path = path;
    if (watch || !streams.empty()) started.pidfd = Fd(openPidfd(pid));
    return std::nullopt;
}

// Reaps a child that readDone() says is done.
Outcome finish(Started& s) {
    return waitFor(s.pid, s.program, s.path);
}

}  // namespace

Outcome run(const Child& child, char* const* environment) {
    ReapableChildren reapable;
    Started s;
    // Watched through its pidfd, so that a signal can be passed on while it
    // runs.
    if (auto failed = start(child, environment, true, s)) return *failed;
    while (!s.readDone()) pump({&s});
    return finish(s);
}

std::vector<Outcome> runAll(const std::vector<Child>& children, size_t jobs, OnFailure onFailure,
                            char* const* environment) {
    static_assert(kMaxJobs <= detail::kMaxRunning);
    jobs = jobs < 1 ? 1 : jobs > kMaxJobs ? kMaxJobs : jobs;
    std::vector<Outcome> outcomes(children.size());
    for (size_t i = 0; i < children.size(); ++i) outcomes[i].program = children[i].program;
    ReapableChildren reapable;
    std::vector<std::pair<size_t, std::unique_ptr<Started>>> running;
    size_t next = 0;
    bool failed = false;
    for (;;) {
        while (running.size() < jobs && next < children.size() &&
               !(failed && onFailure == OnFailure::StartNoMore) && !detail::stopping()) {
            auto s = std::make_unique<Started>();
            if (auto bad = start(children[next], environment, true, *s)) {
                outcomes[next++] = *bad;
                failed = true;
                continue;
            }
            running.emplace_back(next++, std::move(s));
        }
        if (running.empty()) break;
        bool reaped = false;
        for (auto it = running.begin(); it != running.end();) {
            if (!it->second->readDone()) {
                ++it;
                continue;
            }
            outcomes[it->first] = finish(*it->second);
            if (!outcomes[it->first].ok()) failed = true;
            it = running.erase(it);
            reaped = true;
        }
        if (reaped) continue;
        std::vector<Started*> watched;
        for (auto& r : running) watched.push_back(r.second.get());
        pump(watched);
    }
    return outcomes;
}

Outcome run(const Child& child) {
    return run(child, environ);
}

std::vector<Outcome> runAll(const std::vector<Child>& children, size_t jobs, OnFailure onFailure) {
    return runAll(children, jobs, onFailure, environ);
}

}  // namespace sys
