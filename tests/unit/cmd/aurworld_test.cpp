// The real World behind AUR dependency resolution, with small scripts in
// place of git, pacman and makepkg on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/aurdeps.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Each tool appends "NAME ARGS... @ CWD" to $TOOL_LOG, prints $TOOL_OUTPUT
// and exits with $TOOL_STATUS; `pacman -Q` answers on its own, with
// $TOOL_QUERY_STATUS (1, not installed, by default).
const char* const kTool =
    "#!/bin/sh\n"
    "echo \"${0##*/} $* @ $(pwd -P)\" >>\"$TOOL_LOG\"\n"
    "[ \"${0##*/} $1\" = 'pacman -Q' ] && exit \"${TOOL_QUERY_STATUS:-1}\"\n"
    "printf '%b' \"$TOOL_OUTPUT\"\n"
    "exit \"${TOOL_STATUS:-0}\"\n";

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SystemWorld : public ::testing::Test {
protected:
    fs::path root, work, log;
    fs::path oldCwd = fs::current_path();
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velk-world-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = fs::canonical(tmpl);
        work = root / "work";
        log = root / "log";
        fs::create_directories(root / "bin");
        fs::create_directory(work);
        for (const char* tool : {"git", "pacman", "makepkg"}) {
            std::ofstream(root / "bin" / tool) << kTool;
            fs::permissions(root / "bin" / tool, fs::perms::owner_all);
        }
        setenv("PATH", (root / "bin").c_str(), 1);
        setenv("TOOL_LOG", log.c_str(), 1);
        tool("", 0);
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(root);
    }
    void tool(const std::string& output, int status) {
        setenv("TOOL_OUTPUT", output.c_str(), 1);
        setenv("TOOL_STATUS", std::to_string(status).c_str(), 1);
    }
    std::string takeLog() {
        std::string s = slurp(log);
        fs::remove(log);
        return s;
    }
};

TEST_F(SystemWorld, AsksPacmanOneWayAndReadsItsAnswers) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    const std::string at = " @ " + work.string() + "\n";

    auto all = world->unsatisfied({"-b", "c>=2"});
    EXPECT_EQ(all.value, Strings{});
    EXPECT_FALSE(all.error);
    EXPECT_EQ(takeLog(), "pacman -T -- -b c>=2" + at);

    // Only lines that name an asked dependency count.
    tool("warning: something\\nc>=2\\n", 127);
    auto some = world->unsatisfied({"-b", "c>=2"});
    EXPECT_EQ(some.value, Strings{"c>=2"});
    EXPECT_FALSE(some.error);

    tool("error: broken database\\n", 127);
    EXPECT_EQ(world->unsatisfied({"b"}).error,
              "pacman -T failed: exit status 127\nerror: broken database\n");
    tool("error: no\\n", 1);
    EXPECT_EQ(world->unsatisfied({"b"}).error, "pacman -T failed: exit status 1\nerror: no\n");
    takeLog();

    tool("c\\n", 0);
    auto found = world->inRepositories("c>=2");
    EXPECT_TRUE(found.value);
    EXPECT_FALSE(found.error);
    EXPECT_EQ(takeLog(), "pacman -Sp --print-format %n --noconfirm -- c>=2" + at);
    tool("error: target not found: x\\n", 1);
    auto notFound = world->inRepositories("x");
    EXPECT_FALSE(notFound.value);
    EXPECT_FALSE(notFound.error);
    // A hang-up that pacman caught is no answer: the dependency must not be
    // taken for one that only the AUR has.
    tool("\\nHangup signal received\\n", 129);
    EXPECT_EQ(world->inRepositories("c").error,
              "pacman -Sp failed: signal: hangup\n\nHangup signal received\n");
    EXPECT_EQ(world->unsatisfied({"c"}).error,
              "pacman -T failed: signal: hangup\n\nHangup signal received\n");

    fs::remove(root / "bin" / "pacman");
    EXPECT_EQ(world->inRepositories("x").error,
              "pacman -Sp failed: exec: \"pacman\": executable file not found in $PATH\n");
    // Without pacman every dependency is left to makepkg, as before velk
    // resolved any.
    auto none = world->unsatisfied({"b"});
    EXPECT_EQ(none.value, Strings{});
    EXPECT_FALSE(none.error);
}

TEST_F(SystemWorld, ClonesBuildsAndRemovesByName) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    EXPECT_EQ(world->clone("b"), std::nullopt);
    fs::create_directories(work / "b" / "src");
    EXPECT_TRUE(world->build("b"));
    EXPECT_EQ(takeLog(), "git clone https://aur.archlinux.org/b @ " + work.string() +
                             "\npacman -Q -- b @ " + work.string() +
                             "\nmakepkg -si --asdeps --noconfirm @ " + (work / "b").string() +
                             "\n");
    // A package that is installed already, and only rebuilt for a newer
    // version, keeps its install reason: no --asdeps.
    setenv("TOOL_QUERY_STATUS", "0", 1);
    EXPECT_TRUE(world->build("b"));
    unsetenv("TOOL_QUERY_STATUS");
    EXPECT_EQ(takeLog(), "pacman -Q -- b @ " + work.string() + "\nmakepkg -si --noconfirm @ " +
                             (work / "b").string() + "\n");
    EXPECT_EQ(world->remove("b"), std::nullopt);
    EXPECT_FALSE(fs::exists(work / "b"));

    tool("fatal: no\\n", 128);
    EXPECT_EQ(world->clone("b"), "git clone failed: exit status 128\nfatal: no\n");
    EXPECT_FALSE(world->build("b"));
}

// git keeps a clone whose checkout was interrupted, and fails: a dependency's
// clone goes all the same when nothing of its name was there before, and what
// was there stays.
TEST_F(SystemWorld, RemovesWhatAFailedCloneLeftOnlyWhereNothingWas) {
    std::ofstream(root / "bin" / "git") << "#!/bin/sh\n"
                                           "/bin/mkdir -p \"${2##*/}/.git\"\n"
                                           "echo 'warning: Clone succeeded, but checkout failed.'\n"
                                           "kill -s TERM $$\n";
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    fs::create_directories(work / "kept" / "mine");
    EXPECT_EQ(world->clone("b"),
              "git clone failed: signal: terminated\n"
              "warning: Clone succeeded, but checkout failed.\n");
    EXPECT_FALSE(fs::exists(work / "b"));
    EXPECT_TRUE(world->clone("kept").has_value());
    EXPECT_TRUE(fs::is_directory(work / "kept" / "mine"));
}

// A dependency's name meets the same look before cloning as the target's:
// git is not started, and what was there stays.
TEST_F(SystemWorld, NeverClonesIntoOrThroughAnEntryOfTheName) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    fs::create_directory(work / "empty");
    fs::create_directory_symlink(root, work / "link");
    EXPECT_EQ(world->clone("empty"), R"(cannot clone into "empty": it is an empty directory)");
    EXPECT_EQ(world->clone("link"), R"(cannot clone into "link": it is a symbolic link)");
    EXPECT_EQ(takeLog(), "");
    EXPECT_TRUE(fs::is_directory(work / "empty"));
    EXPECT_TRUE(fs::is_symlink(work / "link"));
}

TEST_F(SystemWorld, ReadsOnlyARegularSrcinfo) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    fs::create_directories(work / "plain");
    std::ofstream(work / "plain" / ".SRCINFO") << "pkgbase = plain\n";
    fs::create_directories(work / "empty");
    fs::create_directories(work / "link");
    fs::create_symlink(work / "plain" / ".SRCINFO", work / "link" / ".SRCINFO");
    fs::create_directories(work / "fifo");
    ASSERT_EQ(mkfifo((work / "fifo" / ".SRCINFO").c_str(), 0600), 0);
    fs::create_directories(work / "dir" / ".SRCINFO");

    struct Case {
        const char* clone;
        std::optional<std::string> text;
        std::optional<std::string> error;
    } cases[] = {
        {"plain", "pkgbase = plain\n", std::nullopt},
        {"empty", std::nullopt, std::nullopt},
        {"link", std::nullopt, "too many levels of symbolic links"},
        {"fifo", std::nullopt, "not a regular file"},
        {"dir", std::nullopt, "not a regular file"},
    };
    for (const auto& c : cases) {
        auto a = world->readSrcinfo(c.clone);
        EXPECT_EQ(a.value, c.text) << c.clone;
        EXPECT_EQ(a.error, c.error) << c.clone;
    }
}

// pacman ends with status 130 on a Ctrl-C, having caught it: velk must end
// by SIGINT all the same.
TEST_F(SystemWorld, PacmanInterruptedEndsVelkByTheSignal) {
    tool("\\nInterrupt signal received\\n", 130);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        {
            sys::InterruptGuard guard;
            auto world = cmd::aurdeps::systemWorld(guard);
            const bool stopped = world->inRepositories("c").error.has_value();
            if (stopped) guard.finish();
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace
