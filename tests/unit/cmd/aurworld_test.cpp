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
#include <functional>
#include <sstream>

#include "cmd/world.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
constexpr auto Installed = cmd::aurdeps::BuildOutcome::Kind::Installed;

// Each tool appends "NAME ARGS... @ CWD" to $TOOL_LOG, prints $TOOL_OUTPUT
// and exits with $TOOL_STATUS; `pacman -Qq` answers on its own, printing
// $TOOL_QUERY (the package that answers for the name), or failing without.
const char* const kTool =
    "#!/bin/sh\n"
    "echo \"${0##*/} $* @ $(pwd -P)\" >>\"$TOOL_LOG\"\n"
    "if [ \"${0##*/} $1\" = 'pacman -Qq' ]; then\n"
    "  [ -n \"$TOOL_QUERY\" ] && echo \"$TOOL_QUERY\" && exit 0\n"
    "  exit 1\n"
    "fi\n"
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
        for (const char* tool : {"git", "pacman", "makepkg", "vercmp"}) {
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
    // In a directory that holds no clone: pacman tells of a target that
    // names a file in its working directory.
    const std::string at = " @ /\n";

    auto all = world->unsatisfied({"-b", "c>=2"});
    EXPECT_EQ(all.value, Strings{});
    EXPECT_FALSE(all.error);
    EXPECT_EQ(takeLog(), "pacman -T -- -b c>=2" + at);

    // Only lines that name an asked dependency count.
    tool("warning: something\\nc>=2\\n", 127);
    auto some = world->unsatisfied({"-b", "c>=2"});
    EXPECT_EQ(some.value, Strings{"c>=2"});
    EXPECT_FALSE(some.error);

    // Its messages are on its standard error, which this one lacks.
    tool("error: broken database\\n", 127);
    EXPECT_EQ(world->unsatisfied({"b"}).error, "pacman -T failed: exit status 127\n");
    tool("error: no\\n", 1);
    EXPECT_EQ(world->unsatisfied({"b"}).error, "pacman -T failed: exit status 1\n");
    takeLog();

    tool("c\\n", 0);
    auto found = world->notInRepositories({"c>=2"});
    EXPECT_EQ(found.value, Strings{});
    EXPECT_FALSE(found.error);
    EXPECT_EQ(takeLog(), "pacman -Sp --print-format %n --noconfirm -- c>=2" + at);
    tool("error: target not found: x\\n", 1);
    // pacman's messages are on its standard error, which this one lacks.
    EXPECT_TRUE(world->notInRepositories({"x"}).error);
    // A hang-up that pacman caught is no answer: the dependency must not be
    // taken for one that only the AUR has.
    tool("\\nHangup signal received\\n", 129);
    EXPECT_EQ(world->notInRepositories({"c"}).error, "pacman -Sp failed: signal: hangup\n");
    EXPECT_EQ(world->unsatisfied({"c"}).error, "pacman -T failed: signal: hangup\n");

    fs::remove(root / "bin" / "pacman");
    EXPECT_EQ(world->notInRepositories({"x"}).error,
              "pacman -Sp failed: exec: \"pacman\": executable file not found in $PATH\n");
    // Without pacman every dependency is left to makepkg, as before velk
    // resolved any.
    auto none = world->unsatisfied({"b"});
    EXPECT_EQ(none.value, Strings{});
    EXPECT_FALSE(none.error);
}

TEST_F(SystemWorld, ComparesVersionsWithVercmp) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    tool("-1\\n", 0);
    EXPECT_EQ(world->compareVersions("-1.0", "2").value, -1);
    EXPECT_EQ(takeLog(), "vercmp -1.0 2 @ " + work.string() + "\n");
    tool("0\\n", 0);
    EXPECT_EQ(world->compareVersions("1", "1").value, 0);
    tool("usage\\n", 0);
    EXPECT_EQ(world->compareVersions("1", "1").error, "vercmp failed: unexpected answer\nusage\n");
    fs::remove(root / "bin" / "vercmp");
    EXPECT_EQ(world->compareVersions("1", "1").error,
              "vercmp failed: exec: \"vercmp\": executable file not found in $PATH\n");
}

TEST_F(SystemWorld, ClonesIntoADirectoryItMadeBuildsThereAndRemovesIt) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    umask(0);  // the directory is never writable by others all the same
    EXPECT_EQ(world->prepareClone("b"), std::nullopt);
    umask(022);
    struct stat st {};
    ASSERT_EQ(lstat((work / "b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(world->clone("b").kind, cmd::aurdeps::CloneOutcome::Kind::Cloned);
    fs::create_directories(work / "b" / "src");
    EXPECT_EQ(world->buildRefused("b"), std::nullopt);
    EXPECT_EQ(world->build("b", true, {}).kind, Installed);
    EXPECT_EQ(takeLog(), "git clone https://aur.archlinux.org/b @ " + work.string() +
                             "\nmakepkg -si --asdeps --noconfirm @ " + (work / "b").string() +
                             "\n");
    // pacman -Qq also answers for a name with the package that provides it:
    // only the package of that very name counts.
    setenv("TOOL_QUERY", "b", 1);
    EXPECT_EQ(world->installedAsThemselves({"b"}).value, Strings{"b"});
    EXPECT_EQ(takeLog(), "pacman -Qq -- b @ /\n");
    setenv("TOOL_QUERY", "b-provider", 1);
    EXPECT_EQ(world->installedAsThemselves({"b"}).value, Strings{});
    unsetenv("TOOL_QUERY");
    takeLog();
    EXPECT_EQ(world->build("b", false, {}).kind, Installed);
    EXPECT_EQ(takeLog(), "makepkg -si --noconfirm @ " + (work / "b").string() + "\n");

    // makepkg starts in the directory that was checked, not in whatever
    // the name leads to by then.
    fs::rename(work / "b", work / "b-moved");
    fs::create_directory(work / "b");
    EXPECT_EQ(world->build("b", false, {}).kind, Installed);
    EXPECT_EQ(takeLog(), "makepkg -si --noconfirm @ " + (work / "b-moved").string() + "\n");
    // Nor is anything removed that is not the directory it made.
    EXPECT_EQ(world->remove("b"), "openat b: not the directory velk made");
    EXPECT_TRUE(fs::is_directory(work / "b"));
    EXPECT_EQ(world->remove("b"), std::nullopt);  // asked once only
}

// After a failed clone only what this run made goes: what was there stays.
TEST_F(SystemWorld, AFailedCloneRemovesOnlyWhatItMade) {
    std::ofstream(root / "bin" / "git") << "#!/bin/sh\n"
                                           "/bin/mkdir -p \"${2##*/}/.git\"\n"
                                           "echo 'warning: Clone succeeded, but checkout failed.'\n"
                                           "kill -s TERM $$\n";
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    fs::create_directories(work / "kept" / "mine");
    EXPECT_EQ(world->prepareClone("b"), std::nullopt);
    const auto failed = world->clone("b");
    EXPECT_EQ(failed.kind, cmd::aurdeps::CloneOutcome::Kind::GitFailed);
    EXPECT_EQ(failed.text,
              "git clone failed: signal: terminated\n"
              "warning: Clone succeeded, but checkout failed.\n");
    EXPECT_EQ(world->remove("b"), std::nullopt);
    EXPECT_FALSE(fs::exists(work / "b"));
    EXPECT_EQ(world->prepareClone("kept"), std::nullopt);  // git refuses it by itself
    EXPECT_EQ(world->clone("kept").kind, cmd::aurdeps::CloneOutcome::Kind::GitFailed);
    EXPECT_EQ(world->remove("kept"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(work / "kept" / "mine"));
}

// What git wrote into must be the directory velk made, velk's own and
// closed to others; otherwise nothing is built and nothing removed.
TEST_F(SystemWorld, BuildsOnlyInItsOwnDirectory) {
    using Kind = cmd::aurdeps::CloneOutcome::Kind;
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> meanwhile;  // while git runs
        std::string why;
    } cases[] = {
        {"swapped for another directory",
         [](const fs::path& d) {
             fs::rename(d, d.string() + "-away");
             fs::create_directory(d);
         },
         "it is not the directory velk made"},
        {"swapped for a link",
         [](const fs::path& d) {
             fs::rename(d, d.string() + "-away");
             fs::create_directory_symlink(d.string() + "-away", d);
         },
         "it is a symbolic link"},
        {"opened to others", [](const fs::path& d) { chmod(d.c_str(), 0777); },
         "others can write to it"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "p" + std::to_string(n++);
        ASSERT_EQ(world->prepareClone(name), std::nullopt);
        c.meanwhile(work / name);
        const auto cloned = world->clone(name);
        EXPECT_EQ(cloned.kind, Kind::Unusable);
        EXPECT_EQ(cloned.text, "cannot build in \"" + name + "\": " + c.why);
    }
    // Something that was there, not made by velk, that git cloned into.
    fs::create_directories(work / "theirs" / "x");
    EXPECT_EQ(world->prepareClone("theirs"), std::nullopt);
    EXPECT_EQ(world->clone("theirs").text,
              "cannot build in \"theirs\": it is not a directory velk made");
    // Changed after the clone: refused before the first build.
    ASSERT_EQ(world->prepareClone("late"), std::nullopt);
    ASSERT_EQ(world->clone("late").kind, Kind::Cloned);
    chmod((work / "late").c_str(), 0775);
    EXPECT_EQ(world->buildRefused("late"), R"(cannot build in "late": others can write to it)");
    EXPECT_EQ(world->remove("late"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(work / "late"));
    EXPECT_EQ(takeLog().find("makepkg"), std::string::npos);
}

// A dependency's name meets the same look before cloning as the target's:
// git is not started, and what was there stays.
TEST_F(SystemWorld, NeverClonesIntoOrThroughAnEntryOfTheName) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    fs::create_directory(work / "empty");
    fs::create_directory_symlink(root, work / "link");
    EXPECT_EQ(world->prepareClone("empty"),
              R"(cannot clone into "empty": it is an empty directory)");
    EXPECT_EQ(world->prepareClone("link"), R"(cannot clone into "link": it is a symbolic link)");
    EXPECT_EQ(takeLog(), "");
    EXPECT_TRUE(fs::is_directory(work / "empty"));
    EXPECT_TRUE(fs::is_symlink(work / "link"));
}

TEST_F(SystemWorld, ReadsOnlyARegularSrcinfo) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    for (const char* name : {"plain", "empty", "link", "fifo", "dir", "big"}) {
        ASSERT_EQ(world->prepareClone(name), std::nullopt);
        ASSERT_EQ(world->clone(name).kind, cmd::aurdeps::CloneOutcome::Kind::Cloned);
    }
    std::ofstream(work / "plain" / ".SRCINFO") << "pkgbase = plain\n";
    fs::create_symlink(work / "plain" / ".SRCINFO", work / "link" / ".SRCINFO");
    ASSERT_EQ(mkfifo((work / "fifo" / ".SRCINFO").c_str(), 0600), 0);
    fs::create_directories(work / "dir" / ".SRCINFO");
    std::ofstream(work / "big" / ".SRCINFO") << std::string((1 << 20) + 1, '#');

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
        {"big", std::nullopt, "larger than 1 MiB"},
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
            const bool stopped = world->notInRepositories({"c"}).error.has_value();
            if (stopped) sys::endBySignal(guard.finish());
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace

namespace {

// makepkg that builds the packages b and b-x of version 1-1 in the clone and
// lists their files, exiting $MAKEPKG_STATUS from a build.
const char* const kMakepkg =
    "#!/bin/sh\n"
    "echo \"makepkg $* @ $(pwd -P)\" >>\"$TOOL_LOG\"\n"
    "if [ \"$1\" = --packagelist ]; then\n"
    "  echo '==> WARNING: a message, not a file'\n"
    "  for p in b b-x; do echo \"$PWD/$p-1-1-any.pkg.tar.zst\"; done\n"
    "  exit 0\n"
    "fi\n"
    "for p in b b-x; do echo \"$p\" >\"$p-1-1-any.pkg.tar.zst\"; done\n"
    ": >b-1-1-any.pkg.tar.zst.sig\n"
    "exit \"${MAKEPKG_STATUS:-0}\"\n";

// A level's pacman -T, pacman -Sp and RPC request, and a clone started
// before it, run at once: each of the four waits (a few seconds at most)
// until all four have started, and notes it where it had to stop waiting.
TEST_F(SystemWorld, AsksALevelsQuestionsTogetherWhileTheClonesStartedRun) {
    const fs::path met = root / "met";
    fs::create_directory(met);
    setenv("MET", met.c_str(), 1);
    const char* const meet =
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"
        "tool=\"${0##*/} $1\"\n"
        ": >\"$MET/$$\"\n"
        "i=0\n"
        "while [ \"$(ls \"$MET\" | wc -l)\" -lt 4 ]; do\n"
        "  i=$((i + 1))\n"
        "  if [ $i -gt 100 ]; then echo \"$tool alone\" >>\"$TOOL_LOG\"; break; fi\n"
        "  sleep 0.05\n"
        "done\n"
        "echo \"$tool\" >>\"$TOOL_LOG\"\n"
        "case $tool in\n"
        "  'pacman -T') echo b; exit 127 ;;\n"
        "  'pacman -Sp') echo 'error: target not found: b' >&2; exit 1 ;;\n"
        "  curl*) printf '%s' '{\"version\":5,\"type\":\"multiinfo\",\"resultcount\":1,"
        "\"results\":[{\"Name\":\"b\",\"PackageBase\":\"bb\",\"Version\":\"1-1\"}]}' ;;\n"
        "esac\n"
        "exit 0\n";
    for (const char* tool : {"git", "pacman", "curl"}) {
        std::ofstream(root / "bin" / tool) << meet;
        fs::permissions(root / "bin" / tool, fs::perms::owner_all);
    }
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard);
    ASSERT_EQ(world->prepareClone("c"), std::nullopt);
    world->startClones({"c"});
    EXPECT_FALSE(fs::exists(log));  // started in the background: nothing runs yet
    const cmd::aurdeps::LevelAnswers a = world->askLevel({"b"}, {"b"});
    EXPECT_EQ(a.unsatisfied.value, Strings{"b"});
    EXPECT_EQ(a.notInRepositories.value, Strings{"b"});
    ASSERT_EQ(a.info.value.size(), 1u);
    EXPECT_EQ(a.info.value[0].base, "bb");
    EXPECT_FALSE(a.unsatisfied.error || a.notInRepositories.error || a.info.error);
    const std::string ran = takeLog();
    EXPECT_EQ(ran.find("alone"), std::string::npos) << ran;
    for (const char* tool : {"git clone", "pacman -T", "pacman -Sp", "curl "})
        EXPECT_NE(ran.find(tool), std::string::npos) << tool;
    // The clone has run: waiting for it starts nothing more.
    const std::vector<cmd::aurdeps::Cloned> got = world->finishClones();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "c");
    ASSERT_TRUE(got[0].outcome);
    EXPECT_EQ(got[0].outcome->kind, cmd::aurdeps::CloneOutcome::Kind::Cloned);
    EXPECT_FALSE(fs::exists(log));
    unsetenv("MET");
}

}  // namespace

// What makepkg built is never lost to an install that failed; of a split
// base only the packages asked for are installed.
TEST_F(SystemWorld, InstallsOnlyThePackagesAskedForAndKeepsWhatWasBuilt) {
    std::ofstream(root / "bin" / "makepkg") << kMakepkg;
    std::ofstream(root / "bin" / "sudo") << kTool;
    fs::permissions(root / "bin" / "sudo", fs::perms::owner_all);
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard, "http://mirror.example");
    const fs::path clone = work / "b";
    // A fresh clone of b, whose build ends with `makepkg`, sudo with `sudo`.
    auto cloned = [&](int makepkg, int sudo) {
        tool("", 0);
        ASSERT_EQ(world->prepareClone("b"), std::nullopt);
        ASSERT_EQ(world->clone("b").kind, cmd::aurdeps::CloneOutcome::Kind::Cloned);
        tool("", sudo);
        setenv("MAKEPKG_STATUS", std::to_string(makepkg).c_str(), 1);
    };
    cloned(0, 0);
    EXPECT_EQ(world->build("b", false, {{"b-x", false}}).kind, Installed);
    EXPECT_EQ(takeLog(), "git clone http://mirror.example/b @ " + work.string() +
                             "\nmakepkg -s --noconfirm @ " + clone.string() +
                             "\nmakepkg --packagelist @ " + clone.string() +
                             "\nsudo pacman -U --noconfirm -- " + clone.string() +
                             "/b-x-1-1-any.pkg.tar.zst @ " + work.string() + "\n");
    EXPECT_EQ(world->remove("b"), std::nullopt);

    // Files are found by package name, whatever version the build gave
    // them; one transaction, then the dependencies marked as such.
    cloned(0, 0);
    EXPECT_EQ(world->build("b", false, {{"b-x", true}, {"b", false}}).kind, Installed);
    const std::string built = takeLog();
    EXPECT_NE(built.find("\nsudo pacman -U --noconfirm -- " + clone.string() +
                         "/b-x-1-1-any.pkg.tar.zst " + clone.string() + "/b-1-1-any.pkg.tar.zst @"),
              std::string::npos)
        << built;
    EXPECT_NE(built.find("\nsudo pacman -D --asdeps -- b-x @"), std::string::npos) << built;
    EXPECT_EQ(world->remove("b"), std::nullopt);

    // makepkg's status 14: built, not installed. The files (with their
    // signatures) move into the working directory, the clone goes.
    cloned(14, 0);
    auto kept = world->build("b", false, {});
    EXPECT_EQ(kept.kind, cmd::aurdeps::BuildOutcome::Kind::NotInstalled);
    EXPECT_TRUE(kept.installFailed);  // sudo may not have been able to ask
    EXPECT_EQ(kept.files, (Strings{"b-1-1-any.pkg.tar.zst", "b-x-1-1-any.pkg.tar.zst"}));
    EXPECT_EQ(kept.problems, Strings{});
    EXPECT_EQ(slurp(work / "b-x-1-1-any.pkg.tar.zst"), "b-x\n");
    EXPECT_TRUE(fs::exists(work / "b-1-1-any.pkg.tar.zst.sig"));
    EXPECT_EQ(world->remove("b"), std::nullopt);
    EXPECT_FALSE(fs::exists(clone));

    // pacman -U of the packages asked for fails the same way; a file of that
    // name in the working directory is not replaced, and keeps the clone.
    fs::remove(work / "b-1-1-any.pkg.tar.zst");
    cloned(0, 1);
    kept = world->build("b", true, {{"b", true}});
    EXPECT_EQ(kept.kind, cmd::aurdeps::BuildOutcome::Kind::NotInstalled);
    EXPECT_TRUE(kept.installFailed);
    EXPECT_EQ(kept.files, Strings{"b-1-1-any.pkg.tar.zst"});
    EXPECT_NE(takeLog().find("sudo pacman -U --noconfirm --asdeps -- " + clone.string() +
                             "/b-1-1-any.pkg.tar.zst @"),
              std::string::npos);
    EXPECT_EQ(kept.problems, Strings{"\"b-1-1-any.pkg.tar.zst.sig\": the working directory has a "
                                     "file of that name"});
    EXPECT_EQ(world->remove("b"), std::nullopt);
    EXPECT_TRUE(fs::exists(clone / "b-1-1-any.pkg.tar.zst.sig"));

    // A build that failed is just that.
    fs::remove_all(clone);
    cloned(4, 0);
    EXPECT_EQ(world->build("b", false, {}).kind, cmd::aurdeps::BuildOutcome::Kind::Failed);
    unsetenv("MAKEPKG_STATUS");
}

// A clone without a PKGBUILD is what the AUR serves for a name that is no
// package base; the RPC is then asked through curl, whose absence is said
// in one line.
TEST_F(SystemWorld, TellsAnEmptyCloneAndWhyTheRpcCannotBeAsked) {
    sys::InterruptGuard guard;
    auto world = cmd::aurdeps::systemWorld(guard, "http://mirror.example");
    ASSERT_EQ(world->prepareClone("b"), std::nullopt);
    ASSERT_EQ(world->clone("b").kind, cmd::aurdeps::CloneOutcome::Kind::Cloned);
    EXPECT_FALSE(world->holdsPkgbuild("b"));
    std::ofstream(work / "b" / "PKGBUILD") << "pkgname=b\n";
    EXPECT_TRUE(world->holdsPkgbuild("b"));
    EXPECT_EQ(world->aurInfo({"b"}).error,
              "curl \"http://mirror.example/rpc/v5/info?arg[]=b\" failed: exec: \"curl\": "
              "executable file not found in $PATH");
}
