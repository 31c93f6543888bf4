#include "sys/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "stand-ins/workspace.hpp"
#include "sys/interrupt.hpp"

namespace {

namespace fs = std::filesystem;
using standins::ChildOptions;
using standins::runInChild;
using standins::Workspace;
using sys::Outcome;

// The meaning of `code` follows the kind: an exit status for Exited, a signal number for Signaled,
// an errno for StartFailed. The program name is the same for all of them, but of the texts
// expected below only the NotFound ones show it.
Outcome outcome(Outcome::Kind kind, int code, bool core = false) {
    Outcome o;
    o.kind = kind;
    o.code = code;
    o.coreDumped = core;
    o.program = "git";
    return o;
}

TEST(OutcomeText, EveryKindOfEnding) {
    Outcome startFailed = outcome(Outcome::Kind::StartFailed, EACCES);
    startFailed.failedOp = "fork/exec";
    startFailed.failedPath = "/usr/bin/git";
    Outcome oddName = outcome(Outcome::Kind::NotFound, 0);
    // The expected text is a raw string, so the quote and the newline must come out as the
    // two-character escapes \" and \n. A strange name therefore cannot break the message over two
    // lines.
    oddName.program = "a\"b\n";

    struct Case {
        Outcome o;
        std::string text;
    } cases[] = {
        {outcome(Outcome::Kind::NotFound, 0), R"(exec: "git": executable file not found in $PATH)"},
        {oddName, R"(exec: "a\"b\n": executable file not found in $PATH)"},
        {startFailed, "fork/exec /usr/bin/git: permission denied"},
        {outcome(Outcome::Kind::Exited, 0), ""},
        {outcome(Outcome::Kind::Exited, 128), "exit status 128"},
        {outcome(Outcome::Kind::Signaled, SIGINT), "signal: interrupt"},
        {outcome(Outcome::Kind::Signaled, SIGSEGV, true),
         "signal: segmentation fault (core dumped)"},
        {outcome(Outcome::Kind::Signaled, SIGKILL), "signal: killed"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.o.text(), c.text);
    EXPECT_TRUE(outcome(Outcome::Kind::Exited, 0).ok());
    // A signal ending with code 0 must not pass for success, so ok() has to look at the kind as
    // well as the code.
    EXPECT_FALSE(outcome(Outcome::Kind::Signaled, 0).ok());
    // A default-constructed Outcome stands for a child that was not started. The runAll tests
    // expect the same text for children that were held back.
    EXPECT_FALSE(Outcome().ok());
    EXPECT_EQ(Outcome().text(), "not started");
}

TEST(FindProgram, SearchesPathLikeAShell) {
    Workspace ws(standins::kNoTools);
    auto make = [&](const fs::path& p, mode_t mode) {
        fs::create_directories(p.parent_path());
        standins::writeFile(p, "#!/bin/sh\n");
        // The mode is set after the file is written because the permissions of a new file depend
        // on the umask; chmod sets exactly 0644 or 0755.
        chmod(p.c_str(), mode);
    };
    // Put on PATH in this order, the first two each hold a "tool" that must be passed over:
    // plain/tool lacks the execute bit and dirs/tool is a directory. The search has to go on to
    // good/tool instead of stopping at the first name that matches.
    const fs::path plain = ws.root / "plain", dirs = ws.root / "dirs", good = ws.root / "good";
    make(plain / "tool", 0644);             // not executable
    fs::create_directories(dirs / "tool");  // a directory, even if searchable
    make(good / "tool", 0755);
    make(ws.work / "tool", 0755);
    fs::create_directories(ws.work / "rel");
    make(ws.work / "rel" / "tool", 0755);

    // The working directory belongs to the whole test process, so it is saved here and put back
    // after the loop. The loop uses EXPECT, not ASSERT, so a failed case still reaches the line
    // that restores it.
    const fs::path cwd = fs::current_path();
    fs::current_path(ws.work);
    struct Case {
        std::optional<std::string> path;  // nullopt: PATH unset
        const char* name;
        std::optional<std::string> found;
    } cases[] = {
        {plain.string() + ":" + dirs.string() + ":" + good.string(), "tool",
         (good / "tool").string()},
        {std::nullopt, "tool", std::nullopt},
        {"", "tool", std::nullopt},
        {plain.string(), "tool", std::nullopt},
        // An empty element is the working directory; relative ones are made
        // absolute against it.
        {plain.string() + ":", "tool", (ws.work / "tool").string()},
        {"::" + plain.string(), "tool", (ws.work / "tool").string()},
        {"rel", "tool", (ws.work / "rel" / "tool").string()},
        // A name with a slash is not searched for.
        {good.string(), "./rel/tool", "./rel/tool"},
        {good.string(), "/no/such/tool", "/no/such/tool"},
        {good.string(), "missing", std::nullopt},
    };
    // An unset PATH is passed as a null pointer and an empty one as "". Both find nothing,
    // although an empty element next to a colon does count: plain + ":" gives plain, whose tool is
    // not executable, and then "", which finds the tool in ws.work. A name with a slash comes back
    // unchanged even if no such file exists, so that error shows only when the program is started.
    for (const auto& c : cases) {
        EXPECT_EQ(sys::findProgram(c.name, c.path ? c.path->c_str() : nullptr), c.found)
            << (c.path ? *c.path : "unset");
    }
    fs::current_path(cwd);
}

class Run : public ::testing::Test {
protected:
    Workspace ws{standins::kNoTools};
    ChildOptions opts() const { return standins::systemToolsIn(ws); }
    // Runs `program args` captured in a child process and prints the
    // outcome's text and the captured output.
    standins::Result captured(const std::string& program, const std::vector<std::string>& args,
                              ChildOptions o) {
        return runInChild(ws.root, o, [&] {
            std::string output;
            Outcome r = sys::run({.program = program, .args = args, .captured = &output});
            std::cout << "[" << r.text() << "]" << output;
        });
    }
};

// The "abcd" case needs standard output and standard error to share one pipe, since two pipes
// would lose the order of the writes. The readlink case shows that a captured child reads from
// /dev/null. The last three cases separate a failed PATH search from a failed start: only names
// with a slash get as far as fork/exec.
TEST_F(Run, CapturedKeepsOrderAndTellsHowItEnded) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"sh", {"-c", "printf a; printf b >&2; printf c; printf d >&2"}, "[]abcd"},
        {"readlink", {"/proc/self/fd/0"}, "[]/dev/null\n"},
        {"sh", {"-c", "echo failed >&2; exit 3"}, "[exit status 3]failed\n"},
        {"sh", {"-c", "kill -s TERM $$"}, "[signal: terminated]"},
        {"no-such-tool", {}, R"([exec: "no-such-tool": executable file not found in $PATH])"},
        {"/no/such/tool", {}, "[fork/exec /no/such/tool: no such file or directory]"},
        {"/etc/passwd", {}, "[fork/exec /etc/passwd: permission denied]"},
    };
    for (const auto& c : cases) {
        // Standard input and output of velk are not the child's: velk's
        // input here is a pipe and its output must stay empty but for ours.
        ChildOptions o = opts();
        o.input = "not for the child\n";
        EXPECT_EQ(captured(c.program, c.args, o).out, c.out) << c.program;
    }
}

TEST_F(Run, CapturedReturnsWhenAGrandchildKeepsThePipe) {
    auto start = std::chrono::steady_clock::now();
    auto r = captured("sh", {"-c", "sleep 60 & echo $!"}, opts());
    auto took = std::chrono::steady_clock::now() - start;
    // The shell exits at once, but its background sleep holds the write end of the pipe for 60
    // seconds. A run that waited for end of file would take that long, so 20 seconds tells the two
    // apart and leaves room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(20));
    // Stops the test here if the run failed, because the rest of the string is parsed as a process
    // id: "[]1234\n" gives 1234.
    ASSERT_EQ(r.out.substr(0, 2), "[]");
    // The sleep is nobody's child to wait for by now; without this it would outlive the test.
    kill(std::stoi(r.out.substr(2)), SIGKILL);
}

TEST_F(Run, StatusIsCollectedEvenWhenSigchldWasIgnored) {
    auto r = runInChild(ws.root, opts(), [] {
        // While SIGCHLD is ignored the kernel discards the statuses of ended children and waiting
        // for them fails. The statuses 3 and 4 can only be reported if run deals with this itself.
        // The first call captures and the second does not, so both ways of running are covered.
        signal(SIGCHLD, SIG_IGN);
        std::string output;
        std::cout
            << sys::run({.program = "sh", .args = {"-c", "exit 3"}, .captured = &output}).text()
            << "\n";
        std::cout << sys::run({.program = "sh", .args = {"-c", "exit 4"}}).text() << "\n";
    });
    EXPECT_EQ(r.out, "exit status 3\nexit status 4\n");
}

TEST_F(Run, InteractiveUsesVelksStreamsAndTheGivenDirectory) {
    fs::create_directories(ws.work / "clone");
    fs::create_directories(ws.work / "tools");
    // The script reports its input line, its real directory, the PWD it was started with, and a
    // line on standard error. It reads PWD from /proc/$$/environ because a shell sets its own PWD
    // variable at startup, which would hide a wrong value passed to it.
    standins::writeFile(ws.work / "tools" / "show",
                        "#!/bin/sh\nread line; echo \"in=$line\"; pwd -P; "
                        "tr '\\0' '\\n' < /proc/$$/environ | grep ^PWD=; echo err >&2; exit 4\n");
    chmod((ws.work / "tools" / "show").c_str(), 0755);
    const std::string clone = (ws.work / "clone").string();

    ChildOptions o = opts();
    o.input = "typed\n";
    // A deliberately false PWD: with `.dir` given, run must replace it by the new directory, and
    // without `.dir` it must reach the child untouched.
    o.env["PWD"] = "/somewhere/else";
    // Puts standard error into the same result, so the expected text can also check that "err"
    // comes before the outcome line.
    o.combined = true;
    auto r = runInChild(ws.root, o, [&] {
        // A relative program path is velk's, not the new directory's.
        Outcome in = sys::run({.program = "./tools/show", .dir = clone});
        std::cout << "[" << in.text() << "]\n";
        // Without a directory the environment is left as it is.
        Outcome here = sys::run(
            {.program = "sh", .args = {"-c", "tr '\\0' '\\n' < /proc/$$/environ | grep ^PWD="}});
        std::cout << "[" << here.text() << "]\n";
    });
    EXPECT_EQ(r.out, "in=typed\n" + clone + "\nPWD=" + clone +
                         "\nerr\n[exit status 4]\nPWD=/somewhere/else\n[]\n");
}

// The child gets the environment it is given, with its changes, and the
// program is found on that environment's PATH, not on velk's.
TEST_F(Run, TheGivenEnvironmentWithItsChangesAndItsPath) {
    fs::create_directories(ws.root / "tools");
    standins::writeFile(ws.root / "tools" / "show", "#!/bin/sh\nenv | LC_ALL=C sort\n");
    chmod((ws.root / "tools" / "show").c_str(), 0755);
    // The system directories stay on this PATH because the script itself calls env and sort.
    std::string path = "PATH=" + (ws.root / "tools").string() + ":/usr/bin:/bin";
    // SET is present twice on purpose: the change "SET=new" has to win over both entries, leaving
    // one SET line in the sorted output. In envChanges a bare name removes a variable, and
    // removing one that is not there, such as ABSENT, does nothing.
    std::string keep = "KEEP=1", drop = "DROP=1", twice = "SET=old", again = "SET=older";
    // The array only points into the strings above, so they must live until run returns. The null
    // pointer marks its end.
    char* env[] = {path.data(), keep.data(), drop.data(), twice.data(), again.data(), nullptr};
    std::string out;
    Outcome o = sys::run({.program = "show",
                          .envChanges = {"DROP", "SET=new", "ADDED=x y", "ABSENT"},
                          .captured = &out},
                         env);
    EXPECT_EQ(o.text(), "");
    EXPECT_EQ(
        out, "ADDED=x y\nKEEP=1\n" + path + "\nPWD=" + fs::current_path().string() + "\nSET=new\n");
    // velk's own PATH (the test's) has no "show".
    EXPECT_EQ(sys::run({.program = "show", .captured = &out}).kind, Outcome::Kind::NotFound);
    // With no PATH in the given environment even sh is not found; the search does not fall back on
    // velk's own PATH.
    char* noPath[] = {keep.data(), nullptr};
    EXPECT_EQ(sys::run({.program = "sh", .captured = &out}, noPath).kind, Outcome::Kind::NotFound);
}

TEST_F(Run, InteractiveChecksTheDirectoryFirst) {
    standins::writeFile(ws.work / "file", "");
    // A bad directory is reported as a chdir error and "ran" is not printed, so the program did
    // not run. The last call has both a missing program and a missing directory and expects the
    // program's error, so the lookup comes before the directory check.
    auto r = runInChild(ws.root, opts(), [&] {
        for (const std::string& dir : {std::string("/no/such/dir"), (ws.work / "file").string()})
            std::cout << sys::run({.program = "sh", .args = {"-c", "echo ran"}, .dir = dir}).text()
                      << "\n";
        std::cout << sys::run({.program = "missing-tool", .dir = "/no/such/dir"}).text() << "\n";
    });
    EXPECT_EQ(r.out, "chdir /no/such/dir: no such file or directory\nchdir " +
                         (ws.work / "file").string() +
                         ": not a directory\n"
                         "exec: \"missing-tool\": executable file not found in $PATH\n");
}

// Which of the signals a guard deals with are in a process's mask `field`
// of /proc/PID/status (SigIgn: ignored, SigCgt: caught).
std::string signalsIn(const std::string& pid, const std::string& field) {
    std::string line;
    // The mask is read by a child started through sys::run. With "self" as the pid, grep opens its
    // own status file, so the result shows what a child inherits; with a number it shows that
    // process.
    sys::run(
        {.program = "grep", .args = {"^" + field, "/proc/" + pid + "/status"}, .captured = &line});
    // The value after the tab is hexadecimal. If grep found nothing, `line` is empty and stoull
    // throws.
    auto mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    std::string s;
    for (auto [sig, name] : {std::pair{SIGINT, "INT"},
                             {SIGQUIT, "QUIT"},
                             {SIGTERM, "TERM"},
                             {SIGHUP, "HUP"},
                             {SIGPIPE, "PIPE"}}) {
        // Signal n is bit n - 1. SIGINT is 2 and SIGPIPE is 13 on Linux, so a mask of 0x1002 gives
        // "[INT PIPE]". The names come in the order of the list above, not by number, and the
        // expected strings rely on that.
        if (mask & (1ULL << (sig - 1))) s += s.empty() ? name : std::string(" ") + name;
    }
    return "[" + s + "]";
}
std::string ignoredInChild() {
    return signalsIn("self", "SigIgn");
}
std::string here() {
    // Taken here, in velk, because "self" would name the grep process.
    const std::string pid = std::to_string(getpid());
    return signalsIn(pid, "SigIgn") + signalsIn(pid, "SigCgt");
}

TEST_F(Run, GuardCatchesStopSignalsButChildrenGetDefaults) {
    auto r = runInChild(ws.root, opts(), [&] {
        std::cout << here() << "\n";
        {
            sys::InterruptGuard guard;
            std::cout << here() << ignoredInChild() << "\n";
            {
                sys::InterruptGuard nested;  // must not pass "ignored" on
                std::cout << ignoredInChild() << "\n";
            }
            std::cout << here() << "\n";
            sys::endBySignal(guard.finish());
        }
        std::cout << here() << "\n";
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "[][]\n[PIPE][INT QUIT TERM HUP][]\n[]\n[PIPE][INT QUIT TERM HUP]\n[][]\n");

    // Started with SIGINT ignored (nohup): velk and its children keep
    // ignoring it.
    ChildOptions o = opts();
    o.ignoreInterrupt = true;
    r = runInChild(ws.root, o, [&] {
        sys::InterruptGuard guard;
        std::cout << here() << ignoredInChild();
        sys::endBySignal(guard.finish());
        std::cout << here();
    });
    EXPECT_EQ(r.out, "[INT PIPE][QUIT TERM HUP][INT][INT][]");
}

TEST_F(Run, GuardEndsVelkByTheSignalThatStoppedIt) {
    struct Case {
        std::string script;
        int signal;  // how velk should end; 0: normally
        std::string text;
    } cases[] = {
        {"kill -s INT $$", SIGINT, "signal: interrupt"},
        {"kill -s QUIT $$", SIGQUIT, "signal: quit"},
        {"trap 'exit 130' INT; kill -s INT $$", 0, "exit status 130"},  // handled: a status
        {"kill -s TERM $$", 0, "signal: terminated"},  // the child's own end, not velk's
        // Sent to velk alone: passed on to the child, which ends by it.
        {"kill -s TERM $PPID; exec sleep 30", SIGTERM, "signal: terminated"},
        {"kill -s HUP $PPID; exec sleep 30", SIGHUP, "signal: hangup"},
        {"kill -s INT $PPID; exec sleep 30", SIGINT, "signal: interrupt"},
        // Told to stop, velk ends by the signal however the child ended.
        {"trap 'exit 3' TERM; kill -s TERM $PPID; i=0; "
         "while [ $i -lt 2000000 ]; do i=$((i + 1)); done",
         SIGTERM, "exit status 3"},
    };
    for (const auto& c : cases) {
        auto r = runInChild(ws.root, opts(), [&] {
            sys::InterruptGuard guard;
            std::string out;
            Outcome o = sys::run({.program = "sh", .args = {"-c", c.script}, .captured = &out});
            std::cout << o.text() << "\n";
            sys::endBySignal(guard.finish());
            std::cout << "after\n";
        });
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_FALSE(r.core) << c.script;
        EXPECT_EQ(r.out, c.text + (c.signal != 0 ? "\n" : "\nafter\n")) << c.script;
        if (c.signal == 0) {
            EXPECT_EQ(r.status, 0);
        }
    }
}

// A signal that arrives while a child is being started is held back in velk
// alone (the child is not there yet to get it from the terminal): it must
// still reach the child. Holding it back by hand stands in for the moment.
TEST_F(Run, ASignalThatArrivesAsTheChildStartsReachesIt) {
    auto r = runInChild(ws.root, opts(), [&] {
        sys::InterruptGuard guard;
        sigset_t held, old;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigprocmask(SIG_BLOCK, &held, &old);
        raise(SIGINT);
        std::string out;
        Outcome o =
            sys::run({.program = "sh", .args = {"-c", "sleep 5; exit 7"}, .captured = &out});
        std::cout << o.text() << std::endl;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        sys::endBySignal(guard.finish());
        std::cout << "after\n";
    });
    EXPECT_EQ(r.out, "signal: interrupt\n");
    EXPECT_EQ(r.signal, SIGINT);
}

TEST_F(Run, AStopSignalWithNoChildRunningEndsVelkAfterTheCleanUp) {
    for (int sig : {SIGINT, SIGTERM}) {
        auto r = runInChild(ws.root, opts(), [&] {
            sys::InterruptGuard guard;
            raise(sig);  // survived
            std::cout << "stopping " << guard.stopping() << "\n";
            sys::endBySignal(guard.finish());
            std::cout << "after\n";
        });
        EXPECT_EQ(r.signal, sig);
        EXPECT_EQ(r.out, "stopping 1\n");
    }
}

TEST_F(Run, GuardDestructorRestoresWithoutEndingVelk) {
    auto r = runInChild(ws.root, opts(), [&] {
        {
            sys::InterruptGuard guard;
            std::string out;
            // A child killed by SIGINT would make finish() end velk. Here the guard goes out of
            // scope without finish(), so the destructor must only restore the signal handling and
            // let the process go on.
            sys::run({.program = "sh", .args = {"-c", "kill -s INT $$"}, .captured = &out});
        }
        std::cout << here();
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "[][]");
}

}  // namespace

namespace {

// Children that run at once: each waits (up to about two seconds) for the
// other's mark in the workspace, so a pair run one after the other fails.
std::vector<sys::Child> meetingPair(std::vector<std::string>& out, const std::string& dir) {
    // The word "sh" after the script becomes $0, so $1 is the child's own mark and $2 the other's.
    // 200 waits of 0.01 seconds make the two-second limit. The final test sets the status: 0 if
    // the other's mark appeared, 1 if not.
    const std::string script =
        "echo $1; touch $1; i=0; while [ ! -e $2 ] && [ $i -lt 200 ]; do sleep 0.01; "
        "i=$((i + 1)); done; [ -e $2 ]";
    // Sized before the addresses of its elements are taken. The caller must not resize `out` while
    // the children are in use, since they write through those pointers.
    out.assign(2, "");
    return {
        {.program = "sh", .args = {"-c", script, "sh", "a", "b"}, .dir = dir, .captured = &out[0]},
        {.program = "sh", .args = {"-c", script, "sh", "b", "a"}, .dir = dir, .captured = &out[1]}};
}

std::vector<std::string> texts(const std::vector<Outcome>& outcomes) {
    std::vector<std::string> t;
    for (const Outcome& o : outcomes) t.push_back(o.text());
    return t;
}

TEST_F(Run, RunAllRunsChildrenAtOnceAndAnswersInTheirOrder) {
    std::vector<std::string> out;
    auto pair = meetingPair(out, ws.work.string());
    sys::Split split;
    std::string merged;
    // The limit of 3 cuts standard output only: "data" becomes "dat" and outCut is set, while
    // "why\n" is kept whole at 4 bytes.
    pair.push_back({.program = "sh",
                    .args = {"-c", "printf data; echo why >&2; exit 4"},
                    .split = &split,
                    .splitLimit = 3});
    pair.push_back({.program = "no-such-tool", .captured = &merged});
    // The limit of 8 is above the four children, so the pair can meet. The program that cannot be
    // found still takes its place in the answer.
    auto outcomes = sys::runAll(pair, 8, sys::OnFailure::RunTheRest);
    EXPECT_EQ(texts(outcomes), (std::vector<std::string>{
                                   "", "", "exit status 4",
                                   R"(exec: "no-such-tool": executable file not found in $PATH)"}));
    EXPECT_EQ(out, (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(split.out, "dat");
    EXPECT_TRUE(split.outCut);
    EXPECT_EQ(split.err, "why\n");

    // One at a time, the first waits in vain; stopping there, the second
    // never starts.
    fs::remove(ws.work / "a");
    // The marks of the first round would let the first child succeed at once instead of waiting in
    // vain.
    fs::remove(ws.work / "b");
    outcomes = sys::runAll(meetingPair(out, ws.work.string()), 1, sys::OnFailure::StartNoMore);
    EXPECT_EQ(texts(outcomes), (std::vector<std::string>{"exit status 1", "not started"}));
    EXPECT_EQ(outcomes[1].kind, Outcome::Kind::NotRun);
    EXPECT_EQ(out, (std::vector<std::string>{"a\n", ""}));
}

// Children running side by side each get their three streams and nothing
// else: not the pipes velk reads the others through, which would keep a
// pipe open after its child has ended.
TEST_F(Run, RunAllGivesEachChildOnlyItsOwnStreams) {
    auto r = runInChild(ws.root, opts(), [] {
        // Nothing of the test's own, whatever it was started with.
        close_range(3, ~0U, 0);
        std::vector<std::string> out(3);
        sys::Split split;
        std::vector<sys::Child> children;
        // Each lists its descriptors once all three have started.
        const std::string list =
            "touch $0; while [ $(ls | wc -l) -lt 3 ]; do sleep 0.01; done; "
            "ls /proc/$$/fd | tr '\\n' ' '";
        for (size_t i = 0; i < 2; ++i)
            children.push_back({.program = "sh",
                                .args = {"-c", list, "started" + std::to_string(i)},
                                .captured = &out[i]});
        children.push_back({.program = "sh",
                            .args = {"-c", list + " >&2", "started2"},
                            .split = &split,
                            .splitLimit = 100});
        for (const Outcome& o : sys::runAll(children, 3, sys::OnFailure::RunTheRest))
            std::cout << o.text();
        std::cout << "[" << out[0] << "][" << out[1] << "][" << split.err << "]\n";
    });
    EXPECT_EQ(r.out, "[0 1 2 ][0 1 2 ][0 1 2 ]\n");
}

TEST_F(Run, RunAllWaitsForTheOthersAfterAFailure) {
    for (auto onFailure : {sys::OnFailure::StartNoMore, sys::OnFailure::RunTheRest}) {
        std::vector<std::string> out(3);
        const std::vector<sys::Child> children = {
            {.program = "sh", .args = {"-c", "sleep 0.3; echo slow"}, .captured = &out[0]},
            {.program = "sh", .args = {"-c", "echo broke; exit 3"}, .captured = &out[1]},
            {.program = "sh", .args = {"-c", "echo third"}, .captured = &out[2]}};
        // With two at a time, the third child needs a free place, and the second child gives it
        // one by failing while the first still sleeps. Whether the third starts then depends on
        // onFailure alone, and "slow\n" must be collected either way.
        const auto outcomes = sys::runAll(children, 2, onFailure);
        const bool rest = onFailure == sys::OnFailure::RunTheRest;
        EXPECT_EQ(texts(outcomes),
                  (std::vector<std::string>{"", "exit status 3", rest ? "" : "not started"}));
        EXPECT_EQ(out, (std::vector<std::string>{"slow\n", "broke\n", rest ? "third\n" : ""}));
    }
}

// A signal sent to velk alone reaches every child running; no further one
// starts, and velk ends by the signal after the clean-up.
TEST_F(Run, RunAllPassesASignalToEveryChild) {
    auto r = runInChild(ws.root, opts(), [] {
        sys::InterruptGuard guard;
        std::vector<std::string> out(4);
        std::vector<sys::Child> children;
        children.push_back({.program = "sh",
                            .args = {"-c", "sleep 0.5; kill -s TERM $PPID; exec sleep 30"},
                            .captured = &out[0]});
        for (size_t i = 1; i < 4; ++i)
            children.push_back({.program = "sleep", .args = {"30"}, .captured = &out[i]});
        for (const Outcome& o : sys::runAll(children, 3, sys::OnFailure::RunTheRest))
            std::cout << o.text() << "\n";
        std::cout << guard.stopping() << std::endl;
        sys::endBySignal(guard.finish());
        std::cout << "after\n";
    });
    EXPECT_EQ(r.out,
              "signal: terminated\nsignal: terminated\nsignal: terminated\nnot started\n1\n");
    EXPECT_EQ(r.signal, SIGTERM);
}

}  // namespace
