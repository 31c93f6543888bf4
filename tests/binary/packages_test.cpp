// velk install and velk uninstall through the built binary, with stand-ins
// for git, makepkg and sudo as the only programs on PATH: the wiring from the
// command line to the actions, the exit status, and the order of velk's lines
// and the tools' output on one terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "harness.hpp"
#include "stand-ins/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

const std::string kUrl = "https://aur.archlinux.org/";

// How velk is started: plain, with standard error on standard output (one
// terminal), as an unprivileged user, in a process group of its own.
struct How {
    bool combined = false;
    bool asNobody = false;
    bool ownGroup = false;
};

class Binary : public ::testing::Test {
protected:
    standins::Workspace ws;
    std::string work = fs::canonical(ws.work).string();

    harness::Run velk(const std::vector<std::string>& args, const Env& extra = {},
                      const How& how = {}, const std::string& input = "") {
        std::vector<std::string> argv = {harness::velkBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto wrap = [&](std::vector<std::string> prefix) {
            prefix.insert(prefix.end(), argv.begin(), argv.end());
            argv = std::move(prefix);
        };
        if (how.asNobody) {
            ws.giveWorkTo(standins::kNobody);
            wrap({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        if (how.ownGroup) wrap({"/usr/bin/setsid"});
        if (how.combined) wrap({"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"});

        harness::Options o;
        o.env = ws.env(extra);
        o.cwd = work;
        o.input = input;
        o.program = argv[0];
        return harness::run({argv.begin() + 1, argv.end()}, o);
    }
    bool workIsEmpty() const { return fs::is_empty(ws.work); }
};

TEST_F(Binary, InstallShowsVelksLinesAndMakepkgsOutputInOrder) {
    auto r = velk({"install", "foo"},
                  {{"STANDIN_GIT_DO", "echo 'Cloning into foo...'; echo done >&2"},
                   {"STANDIN_MAKEPKG_DO",
                    "read a; echo \"==> Making package ($a)\"; "
                    "echo '==> Installing' >&2"}},
                  {.combined = true}, "answer\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cloning: " + kUrl +
                         "foo\n"
                         "building/installing: foo\n"
                         "==> Making package (answer)\n"
                         "==> Installing\n"
                         "install successful\n");
    EXPECT_EQ(ws.log("git"), "argv: [clone] [" + kUrl + "foo]\ncwd: " + work +
                                 "\nenv-pwd: PWD=" + work + "\nstdin: null\nsigign: \n");
    EXPECT_EQ(ws.log("makepkg"), "argv: [-si] [--noconfirm]\ncwd: " + work + "/foo\nenv-pwd: PWD=" +
                                     work + "/foo\nstdin: pipe\nsigign: \n");
    EXPECT_TRUE(workIsEmpty());
}

TEST_F(Binary, EveryOutcomeOfBothActionsExitsWithStatusZero) {
    const std::string cloning = "cloning: " + kUrl;
    struct Case {
        std::vector<std::string> args;
        Env env;
        std::string out, err;
    } cases[] = {
        {{"install"}, {}, "", "error: package name required\n"},
        {{"install", ".."},
         {},
         "",
         "error: invalid package name \"..\": must be a single path component\n"},
        {{"install", ""},
         {},
         "",
         "error: invalid package name \"\": must be a single path component\n"},
        {{"install", "a", "b"},
         {},
         cloning + "a\nbuilding/installing: a\ninstall successful\n",
         ""},
        {{"install", "--", "-x"},
         {},
         cloning + "-x\nbuilding/installing: -x\ninstall successful\n",
         ""},
        {{"install", "foo"},
         {{"STANDIN_GIT_DO", "echo 'fatal: repository not found' >&2; exit 128"}},
         cloning + "foo\n",
         "git clone failed: exit status 128\nfatal: repository not found\n\n"},
        {{"install", "foo"},
         {{"STANDIN_MAKEPKG_DO", "exit 1"}},
         cloning + "foo\nbuilding/installing: foo\n",
         ""},
        {{"uninstall"}, {}, "", "error: package name required\n"},
        {{"uninstall", "foo"}, {}, "uninstalling: foo\nuninstall successful\n", ""},
        {{"uninstall", "--", "-x", "y"}, {}, "uninstalling: -x\nuninstall successful\n", ""},
        {{"uninstall", "foo"},
         {{"STANDIN_SUDO_DO", "echo 'error: target not found: foo' >&2; exit 1"}},
         "uninstalling: foo\n",
         "error: target not found: foo\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (auto& a : c.args) line += " [" + a + "]";
        SCOPED_TRACE(line);
        auto r = velk(c.args, c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(workIsEmpty());
    }
    const std::string sudo = ws.log("sudo");
    EXPECT_NE(sudo.find("argv: [pacman] [-R] [-x]\n"), std::string::npos) << sudo;
    EXPECT_EQ(sudo.find("[y]"), std::string::npos) << sudo;
}

TEST_F(Binary, AFailedRemovalWarnsBeforeTheSuccessLine) {
    // pkg/ as an interrupted makepkg leaves it, and a working directory in
    // which the clone itself cannot be deleted.
    auto r = velk({"install", "foo"},
                  {{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; chmod 555 ..; exit 0"}},
                  {.combined = true, .asNobody = standins::canDropPrivileges()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cloning: " + kUrl +
                         "foo\nbuilding/installing: foo\n"
                         "warning: failed to remove foo: unlinkat foo: permission denied\n"
                         "install successful\n");
    EXPECT_TRUE(fs::is_empty(ws.work / "foo"));
}

TEST_F(Binary, CtrlCDuringTheBuildRemovesTheCloneThenEndsVelkByIt) {
    auto r = velk({"install", "foo"},
                  {{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; kill -s INT 0"}},
                  {.asNobody = standins::canDropPrivileges(), .ownGroup = true});
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "cloning: " + kUrl + "foo\nbuilding/installing: foo\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(workIsEmpty());

    r = velk({"uninstall", "foo"}, {{"STANDIN_SUDO_DO", "kill -s INT 0"}}, {.ownGroup = true});
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "uninstalling: foo\n");
}

}  // namespace
