// runSplit with the real shell: the two streams apart, the head of standard
// output kept and a cut said, the end of standard error kept.
#include "sys/capture.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "stand-ins/workspace.hpp"
#include "sys/interrupt.hpp"

namespace {

sys::Split sh(const std::string& script, size_t limit = 1024) {
    return sys::runSplit("sh", {"-c", script}, limit);
}

TEST(RunSplit, KeepsTheStreamsApart) {
    const auto s = sh("printf 'one\\n'; printf 'why\\n' >&2; printf two; exit 3");
    EXPECT_EQ(s.outcome.kind, sys::Outcome::Kind::Exited);
    EXPECT_EQ(s.outcome.code, 3);
    EXPECT_EQ(s.out, "one\ntwo");
    EXPECT_EQ(s.err, "why\n");
    EXPECT_FALSE(s.outCut);
}

TEST(RunSplit, KeepsTheHeadOfOutputAndSaysWhenItIsCut) {
    const auto exact = sh("head -c 1024 /dev/zero");
    EXPECT_TRUE(exact.outcome.ok());
    EXPECT_EQ(exact.out.size(), 1024u);
    EXPECT_FALSE(exact.outCut);

    // The child writes far more than is kept and still ends normally.
    const auto big =
        sh("printf start; head -c 3000000 /dev/zero; head -c 100000 /dev/zero >&2; "
           "echo last >&2",
           100000);
    EXPECT_TRUE(big.outcome.ok()) << big.outcome.text();
    EXPECT_TRUE(big.outCut);
    ASSERT_EQ(big.out.size(), 100000u);
    EXPECT_EQ(big.out.substr(0, 5), "start");
    EXPECT_EQ(big.err.size(), sys::kSplitErrLimit);
    EXPECT_EQ(big.err.substr(big.err.size() - 5), "last\n");
}

TEST(RunSplit, ReportsAMissingProgramAndEndsWithTheChild) {
    const auto missing = sys::runSplit("velk-no-such-tool", {}, 10);
    EXPECT_EQ(missing.outcome.kind, sys::Outcome::Kind::NotFound);
    EXPECT_EQ(missing.outcome.text(),
              "exec: \"velk-no-such-tool\": executable file not found in $PATH");

    // A grandchild left holding both pipes does not keep the read going.
    const auto s = sh("sleep 60 & echo $!");
    EXPECT_TRUE(s.outcome.ok());
    ASSERT_FALSE(s.out.empty());
    kill(std::stoi(s.out), SIGKILL);
}

// The guard's rules hold as for every child: a signal sent to velk alone is
// passed on, and velk ends by it after the clean-up; an inherited "ignore
// SIGCHLD" does not lose the status.
TEST(RunSplit, FollowsTheGuardAndCollectsTheStatus) {
    standins::Workspace ws{standins::kNoTools};
    standins::ChildOptions o;
    o.env = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
    o.cwd = ws.work.string();
    auto r = standins::runInChild(ws.root, o, [] {
        signal(SIGCHLD, SIG_IGN);
        std::cout << sh("exit 3").outcome.text() << "\n";
        sys::InterruptGuard guard;
        std::cout << sh("kill -s TERM $PPID; exec sleep 30").outcome.text() << std::endl;
        sys::endBySignal(guard.finish());
        std::cout << "after\n";
    });
    EXPECT_EQ(r.out, "exit status 3\nsignal: terminated\n");
    EXPECT_EQ(r.signal, SIGTERM);
}

}  // namespace
