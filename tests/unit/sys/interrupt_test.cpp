// Who tells velk to stop, and what the tools it runs then get: a stop sent
// to velk alone reaches them and the tools they started, one that may have
// reached them already is followed up only when they still run, and one
// from the terminal is left to them.
#include "sys/interrupt.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "stand-ins/workspace.hpp"
#include "sys/process.hpp"

namespace {

namespace fs = std::filesystem;
using standins::ChildOptions;
using standins::runInChild;
using standins::Workspace;

// A tool that waits for a command of its own, as makepkg waits for a build:
// on SIGTERM it waits for that command still, and tells whether the command
// was stopped too (143) or ran to its end (0). The command runs before the
// tool is ready.
const std::string kBuilds =
    "trap 'wait $s; echo \"sleep ended $?\"; exit 9' TERM; sleep 5 & s=$!; touch ready; wait";

// In the calling process: runs `script` as velk runs a tool, prints what it
// printed and how it ended, and ends as velk's main() would.
[[noreturn]] void velkRuns(const std::string& script) {
    sys::InterruptGuard guard;
    std::string out;
    const sys::Outcome o = sys::run({.program = "sh", .args = {"-c", script}, .captured = &out});
    std::cout << out << "[" << o.text() << "]" << std::endl;
    sys::endBySignal(guard.finish());
    std::cout << "not stopped" << std::endl;
    _exit(0);
}

// `out` less the shell's "Terminated" lines, one for each command of its
// that a signal ended: how many depends on when the signal came.
std::string withoutTerminated(const std::string& out) {
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line =
            out.substr(start, end == std::string::npos ? end : end + 1 - start);
        if (line != "Terminated\n") kept += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

bool appears(const fs::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits for `pid` and prints how it ended.
void report(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        std::cout << "velk ended by " << WTERMSIG(status) << std::endl;
    else
        std::cout << "velk exited " << WEXITSTATUS(status) << std::endl;
}

class Senders : public ::testing::Test {
protected:
    Workspace ws{standins::kNoTools};
    ChildOptions opts() const { return standins::systemToolsIn(ws); }
};

// `kill PID` typed into the shell that leads velk's session: the shell may
// as well have signalled the whole job, so velk waits a moment; as the
// tools still run, they get a SIGTERM, the one they wait for too.
TEST_F(Senders, TheShellLeadingVelksSession) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(ws.work / "ready");
        auto r = runInChild(ws.root, opts(), [&] {
            if (setsid() < 0) _exit(120);
            const pid_t velk = fork();
            if (velk == 0) velkRuns(kBuilds);
            if (!appears(ws.work / "ready")) std::cout << "the tool never started\n";
            kill(velk, sig);
            report(velk);
        });
        EXPECT_EQ(withoutTerminated(r.out),
                  "sleep ended 143\n[exit status 9]\nvelk ended by " + std::to_string(sig) + "\n");
    }
}

// A signal from one of velk's own children goes to velk alone: velk passes
// it on at once, to the processes the children started as well, and a
// little later to those started meanwhile. Here the tool's own child sends
// it, handles it, and only then starts the command that must be stopped.
TEST_F(Senders, AChildOfVelks) {
    const struct {
        const char* what;
        std::string tool, out;
    } cases[] = {
        {"the tool",
         // (The signal is sent once the sleep runs: one that reaches it
         // between fork and exec would go to the shell's trap, and be lost.)
         "trap 'wait $s; echo \"sleep ended $?\"; exit 9' TERM; sleep 5 & s=$!; "
         "until [ \"$(cat /proc/$s/comm 2>/dev/null)\" = sleep ]; do :; done; "
         "kill -s TERM $PPID; wait",
         "sleep ended 143\n[exit status 9]\n"},
        {"the tool's child",
         "trap 'echo tool stopped; exit 9' TERM; "
         "sh -c 'trap : TERM; kill -s TERM $0; sleep 0.1; sleep 5; echo \"sleep ended $?\"' $PPID",
         "sleep ended 143\ntool stopped\n[exit status 9]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = runInChild(ws.root, opts(), [&] { velkRuns(c.tool); });
        EXPECT_EQ(withoutTerminated(r.out), c.out);
        EXPECT_EQ(r.signal, SIGTERM);
    }
}

// The pids of the children of `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            found.push_back(static_cast<pid_t>(std::stol(e.path().filename())));
    }
    return found;
}

// A supervisor outside velk's pid namespace (the sender's pid is 0 to
// velk): it may have signalled one process or them all.
TEST_F(Senders, ASupervisorOutsideVelksPidNamespace) {
    auto r = runInChild(ws.root, opts(), [&] {
        if (unshare(CLONE_NEWPID) != 0) {
            std::cout << "no pid namespace\n";
            return;
        }
        const pid_t init = fork();
        if (init == 0) {
            // The namespace's first process, which a signal of its own
            // default action cannot end: velk runs below it.
            const pid_t velk = fork();
            if (velk == 0) velkRuns("touch ready; exec sleep 5");
            int status = 0;
            waitpid(velk, &status, 0);
            _exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        if (!appears(ws.work / "ready")) std::cout << "the tool never started\n";
        for (const pid_t velk : childrenOf(init)) kill(velk, SIGTERM);
        report(init);
    });
    if (r.out == "no pid namespace\n") GTEST_SKIP() << "needs a pid namespace (root)";
    EXPECT_EQ(r.out, "[signal: terminated]\nvelk exited " + std::to_string(100 + SIGTERM) + "\n");
}

// velk as the leader of a session on a terminal of its own, running `tool`
// in the terminal's foreground group; `act` works the terminal from its
// master side once the tool is ready, and tells whether it closed it.
standins::Result onTerminal(const Workspace& ws, const std::string& tool,
                            const std::function<bool(int master)>& act) {
    standins::Result r;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    const std::string slave = ptsname(master);
    const fs::path out = ws.root / "velk.out";
    std::fflush(nullptr);
    const pid_t velk = fork();
    if (velk == 0) {
        close(master);
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0 || setsid() < 0 || chdir(ws.work.c_str()) != 0) _exit(120);
        const int tty = open(slave.c_str(), O_RDWR | O_CLOEXEC);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(121);
        dup2(file, 1);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        velkRuns(tool);
    }
    const bool closed = appears(ws.work / "ready") && act(master);
    int status = 0;
    while (waitpid(velk, &status, 0) < 0 && errno == EINTR) {
    }
    if (!closed) close(master);
    r.out = standins::readFile(out);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

// The terminal hangs up (its master side closes): the kernel sends SIGHUP
// to the session's leader alone, velk here, which must pass it on.
TEST_F(Senders, AHangUpOfTheTerminalVelkLeads) {
    auto r = onTerminal(ws, "trap 'echo hup; exit 3' HUP; touch ready; sleep 5 & wait $!",
                        [](int master) { return close(master) == 0; });
    EXPECT_EQ(r.out, "hup\n[exit status 3]\n");
    EXPECT_EQ(r.signal, SIGHUP);
}

// Ctrl-C reaches velk and the tool at once: velk adds nothing that changes
// what the tool does (no copy of its own, no SIGTERM after a while), and the
// tool, which handles it and goes on, decides how the run ends.
TEST_F(Senders, CtrlCIsLeftToTheTool) {
    auto r = onTerminal(ws,
                        "trap 'echo int' INT; touch ready; i=0; "
                        "while [ $i -lt 20 ]; do sleep 0.05; i=$((i + 1)); done",
                        [](int master) {
                            const char ctrlC = 0x03;
                            if (write(master, &ctrlC, 1) != 1) std::cout << "write failed\n";
                            return false;
                        });
    EXPECT_EQ(r.out, "int\n[]\nnot stopped\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
