// The install and uninstall actions, run in a forked child with stand-ins for
// git, makepkg and sudo as the only programs on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "cmd/commands.hpp"
#include "stand-ins/workspace.hpp"
#include "sys/interrupt.hpp"

namespace {

namespace fs = std::filesystem;
using standins::ChildOptions;
using standins::Result;
using Env = std::map<std::string, std::string>;

// A package name is appended to this, so "foo" must show up as the same full URL in velk's
// "cloning:" line and in git's argument.
const std::string kUrl = "https://aur.archlinux.org/";
// The PWD velk is started with: a shell's logical path, which git and sudo
// must get unchanged.
const std::string kShellPwd = "/logical/work";

// Ends the child by the signal that stopped the action, as main() ends velk
// (the exit statuses are the binary tests' concern).
void endAs(const cmd::ActionOutcome& outcome) {
    sys::endBySignal(outcome.signal);
}

class Packages : public ::testing::Test {
protected:
    standins::Workspace ws;
    // Canonical because it is compared as text with the directory the tools log. It is initialised
    // from ws, so it must stay declared after it.
    std::string work = fs::canonical(ws.work).string();

    ChildOptions options(const Env& extra = {}) {
        ChildOptions o;
        o.env = ws.env(extra);
        o.env["PWD"] = kShellPwd;
        o.cwd = work;
        return o;
    }
    Result install(const cli::Args& args, const ChildOptions& o) {
        return standins::runInChild(ws.root, o, [&] {
            endAs(cmd::installPackage(args, cli::standardOutput(), cli::standardError()));
        });
    }
    Result install(const cli::Args& args, const Env& extra = {}) {
        return install(args, options(extra));
    }
    Result uninstall(const cli::Args& args, const ChildOptions& o) {
        return standins::runInChild(ws.root, o, [&] {
            endAs(cmd::uninstallPackage(args, cli::standardOutput(), cli::standardError()));
        });
    }
    std::string inputFile() const { return (ws.root / "child.in").string(); }
    // The directory entries that the action left in work/.
    std::vector<std::string> leftInWork() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(ws.work)) names.push_back(e.path().filename());
        return names;
    }
};

using Install = Packages;
using Uninstall = Packages;

TEST_F(Install, ClonesBuildsRemovesAndReports) {
    // git writes to its standard error, and makepkg reads a line from its standard input, so "yes"
    // below has to travel through velk to come back as "==> got yes".
    ChildOptions o = options({{"STANDIN_GIT_DO", "echo Cloning into foo... >&2"},
                              {"STANDIN_MAKEPKG_DO", "read answer; echo \"==> got $answer\""}});
    o.input = "yes\n";
    Result r = install({"foo"}, o);
    EXPECT_EQ(r.status, 0);
    // makepkg's own output lands between velk's lines; git's is not shown.
    EXPECT_EQ(r.out, "cloning: " + kUrl +
                         "foo\nbuilding/installing: foo\n==> got yes\n"
                         "install successful\n");
    EXPECT_EQ(r.err, "");
    // git starts in work/ with the shell's PWD untouched, and with a null stdin although velk
    // itself was given input.
    EXPECT_EQ(ws.log("git"), "argv: [clone] [" + kUrl + "foo]\ncwd: " + work +
                                 "\nenv-pwd: PWD=" + kShellPwd + "\nstdin: null\nsigign: \n");
    // makepkg starts inside the clone, so its PWD has to be changed along with the directory: the
    // inherited one would name another place.
    EXPECT_EQ(ws.log("makepkg"), "argv: [-si] [--noconfirm]\ncwd: " + work + "/foo\nenv-pwd: PWD=" +
                                     work + "/foo\nstdin: " + inputFile() + "\nsigign: \n");
    // makepkg logged work/foo as its directory, so the clone did exist; an empty work/ means it
    // was removed after the successful build.
    EXPECT_EQ(leftInWork(), std::vector<std::string>{});
}

TEST_F(Install, RefusesABadNameBeforeDoingAnything) {
    // The second kind of refusal: the name is a single path component, but the directory git
    // derives from the URL would not be the one velk builds in and removes.
    const std::string kOtherDir = "git would clone it into a directory of another name\n";
    struct Case {
        cli::Args args;
        std::string err;
    } cases[] = {
        {{}, "error: package name required\n"},
        {{""}, "error: invalid package name \"\": must be a single path component\n"},
        {{"."}, "error: invalid package name \".\": must be a single path component\n"},
        {{".."}, "error: invalid package name \"..\": must be a single path component\n"},
        {{"/"}, "error: invalid package name \"/\": must be a single path component\n"},
        {{"../x", "ok"}, "error: invalid package name \"../x\": must be a single path component\n"},
        {{"foo/"}, "error: invalid package name \"foo/\": must be a single path component\n"},
        {{"a\n/b"}, "error: invalid package name \"a\\n/b\": must be a single path component\n"},
        // git would clone these into "foo", "aur.archlinux.org", "b", "x".
        {{"foo.git"}, "error: invalid package name \"foo.git\": " + kOtherDir},
        {{".git"}, "error: invalid package name \".git\": " + kOtherDir},
        {{"a:b"}, "error: invalid package name \"a:b\": " + kOtherDir},
        {{"x "}, "error: invalid package name \"x \": " + kOtherDir},
        {{"a\tb"}, "error: invalid package name \"a\\tb\": " + kOtherDir},
    };
    // With {"../x", "ok"} the bad first name is not passed over for the good second one. Control
    // characters are escaped in the message, so the newline in "a\n/b" cannot break the line in
    // two.
    for (const auto& c : cases) {
        Result r = install(c.args);
        // A refusal leaves the status at 0, so the error text is what tells it from a success.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // One look after the loop covers all the cases, because a tool started in any of them would
    // have left its log.
    EXPECT_EQ(ws.log("git") + ws.log("makepkg"), "");
    EXPECT_EQ(leftInWork(), std::vector<std::string>{});
}

TEST_F(Install, EachFailureIsReportedAndTheCloneRemoved) {
    // The expected output tells how far an install got: the "building" line appears only once git
    // has succeeded.
    const std::string cloning = "cloning: " + kUrl + "foo\n";
    const std::string building = cloning + "building/installing: foo\n";
    // A git failure is told on standard error with git's own output after it; "one, two, three" in
    // that order needs both of git's streams to be captured together. A makepkg failure adds no
    // text from velk, since makepkg's output has already gone straight through.
    struct Case {
        const char* what;
        Env env;
        const char* missing;  // tool taken off PATH, or nullptr
        std::string out, err;
    } cases[] = {
        {"git missing",
         {},
         "git",
         cloning,
         "git clone failed: exec: \"git\": executable file not found in $PATH\n\n"},
        {"git fails",
         {{"STANDIN_GIT_DO", "echo one; echo two >&2; echo three; exit 128"}},
         nullptr,
         cloning,
         "git clone failed: exit status 128\none\ntwo\nthree\n\n"},
        {"git crashes",
         {{"STANDIN_GIT_DO", "echo partial; kill -s SEGV $$"}},
         nullptr,
         cloning,
         "git clone failed: signal: segmentation fault\npartial\n\n"},
        {"makepkg missing", {}, "makepkg", building, ""},
        {"build fails",
         {{"STANDIN_MAKEPKG_DO", "echo '==> ERROR: no'; exit 4"}},
         nullptr,
         building + "==> ERROR: no\n",
         ""},
        {"build killed",
         {{"STANDIN_MAKEPKG_DO", "mkdir -p src/x; kill -s KILL $$"}},
         nullptr,
         building,
         ""},
        {"pkg/ left locked",
         {{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; exit 0"}},
         nullptr,
         building + "install successful\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Moved aside rather than deleted, so that it can be put back before the checks and the
        // next case finds it on PATH again.
        if (c.missing) fs::rename(ws.bin / c.missing, ws.root / c.missing);
        Result r = install({"foo"}, c.env);
        if (c.missing) fs::rename(ws.root / c.missing, ws.bin / c.missing);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Holds for the successful case too: a pkg/ of mode 111 can be neither listed nor written
        // to by an ordinary owner, so its mode has to change before pkg/x can go.
        EXPECT_EQ(leftInWork(), std::vector<std::string>{});
    }
}

TEST_F(Install, AFailedCloneLeavesAnExistingDirectoryAlone) {
    // It exists before velk starts, which sets it apart from the leftover in the next test: git
    // exits with 128 in both, yet this directory must stay and that one must go.
    fs::create_directory(ws.work / "foo");
    standins::writeFile(ws.work / "foo" / "mine", "mine");
    Result r = install({"foo"}, Env{{"STANDIN_GIT_DO",
                                     "echo \"fatal: destination path 'foo' already exists\" >&2; "
                                     "exit 128"}});
    EXPECT_EQ(
        r.err,
        "git clone failed: exit status 128\nfatal: destination path 'foo' already exists\n\n");
    // Reading the content back also catches a directory that was removed and made anew.
    EXPECT_EQ(standins::readFile(ws.work / "foo" / "mine"), "mine");
    EXPECT_EQ(ws.log("makepkg"), "");
}

// git keeps a clone whose checkout failed or was interrupted; where nothing
// of that name was there before, it is litter and goes.
TEST_F(Install, WhatGitKeptOfAFailedCloneGoes) {
    Result r = install({"foo"}, Env{{"STANDIN_GIT_DO",
                                     "mkdir -p foo/.git; "
                                     "echo 'warning: Clone succeeded, but checkout failed.' >&2; "
                                     "exit 128"}});
    EXPECT_EQ(r.out, "cloning: " + kUrl + "foo\n");
    EXPECT_EQ(r.err,
              "git clone failed: exit status 128\n"
              "warning: Clone succeeded, but checkout failed.\n\n");
    EXPECT_EQ(leftInWork(), std::vector<std::string>{});
    EXPECT_EQ(ws.log("makepkg"), "");
}

TEST_F(Install, EveryNameCountsAndDashesAreNames) {
    Result r = install({"a", "b"});
    EXPECT_EQ(r.out, "cloning: " + kUrl + "a\ncloning: " + kUrl +
                         "b\nbuilding/installing: a\nbuilding/installing: b\ninstall successful\n");
    r = install({"-x"});
    EXPECT_EQ(r.out, "cloning: " + kUrl + "-x\nbuilding/installing: -x\ninstall successful\n");
    EXPECT_EQ(r.err, "");
    const std::string git = ws.log("git"), makepkg = ws.log("makepkg");
    // a and b were cloned together: their lines in the log may mix.
    EXPECT_NE(git.find("[" + kUrl + "a]"), std::string::npos) << git;
    EXPECT_NE(git.find("[" + kUrl + "b]"), std::string::npos) << git;
    EXPECT_NE(git.find("argv: [clone] [" + kUrl + "-x]\n"), std::string::npos) << git;
    EXPECT_NE(makepkg.find("cwd: " + work + "/-x\n"), std::string::npos) << makepkg;
    EXPECT_EQ(leftInWork(), std::vector<std::string>{});
}

// The password of a mirror's URL reaches git, never the screen; git's
// clones give up a stalled server by themselves.
TEST_F(Install, CredentialsInTheAurUrlAreNeverShown) {
    Result r =
        install({"a"}, Env{{"VELK_AUR_URL", "https://velk:s3cret@mirror.example/aur"},
                           {"STANDIN_GIT_DO", "env | grep ^GIT_HTTP_LOW_SPEED_ | sort; exit 1"}});
    EXPECT_EQ(r.out, "cloning: https://mirror.example/aur/a\n");
    EXPECT_EQ(r.err,
              "git clone failed: exit status 1\nGIT_HTTP_LOW_SPEED_LIMIT=1024\n"
              "GIT_HTTP_LOW_SPEED_TIME=30\n\n");
    EXPECT_NE(ws.log("git").find("argv: [clone] [https://velk:s3cret@mirror.example/aur/a]\n"),
              std::string::npos);
}

// As an ordinary user: root is stopped by none of this.
TEST_F(Install, AFailedRemovalWarnsBeforeTheSuccessLine) {
    // makepkg runs in work/foo, so ".." is work/ itself. At mode 555 the entry foo cannot be
    // unlinked from it, while everything inside foo still can.
    ChildOptions o =
        options({{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; chmod 555 ..; exit 0"}});
    // Both streams end up in r.out, which is what lets the check below pin the warning's place
    // before the success line.
    o.combined = true;
    // Root passes over permission bits, so the child drops to another user where it can. That user
    // must then own work/, or the clone could not be made there.
    o.asNobody = standins::canDropPrivileges();
    if (o.asNobody) ws.giveWorkTo(standins::kNobody);
    Result r = install({"foo"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cloning: " + kUrl +
                         "foo\nbuilding/installing: foo\n"
                         "warning: failed to remove foo: unlinkat foo: permission denied\n"
                         "install successful\n");
    // Everything inside went, the locked pkg/ included.
    EXPECT_TRUE(fs::is_empty(ws.work / "foo"));
}

TEST_F(Install, CtrlCStillRemovesTheCloneThenEndsVelkByTheSignal) {
    const std::string cloning = "cloning: " + kUrl + "foo\n";
    const std::string building = cloning + "building/installing: foo\n";
    struct Case {
        const char* what;
        Env env;
        // The signal expected to end velk, or 0 when it should end normally.
        int signal;
        std::string out, err;
    } cases[] = {
        // A real makepkg leaves pkg/ unreadable when interrupted.
        {"build",
         {{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; kill -s INT 0"}},
         SIGINT,
         building,
         ""},
        {"build, quit", {{"STANDIN_MAKEPKG_DO", "kill -s QUIT 0"}}, SIGQUIT, building, ""},
        {"clone",
         {{"STANDIN_GIT_DO", "echo Cloning >&2; kill -s INT 0"}},
         SIGINT,
         cloning,
         "git clone failed: signal: interrupt\nCloning\n\n"},
        // A build that catches the signal and exits is judged by its status.
        {"build handles it",
         {{"STANDIN_MAKEPKG_DO", "trap 'exit 130' INT; kill -s INT 0"}},
         0,
         building,
         ""},
    };
    // "kill -s INT 0" reaches the tool and velk alike, so velk has to outlive the signal long
    // enough to remove the clone and only then end by it. In "build handles it" velk gets the same
    // SIGINT, but makepkg exits with 130 by itself, and velk ends with status 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildOptions o = options(c.env);
        // In a group shared with the test program, "kill 0" would hit that program too.
        o.ownGroup = true;  // the signal goes to the whole group, as from a terminal
        o.asNobody = standins::canDropPrivileges();
        if (o.asNobody) ws.giveWorkTo(standins::kNobody);
        Result r = install({"foo"}, o);
        EXPECT_EQ(r.signal, c.signal);
        // SIGQUIT dumps core by default; velk must end by it without leaving one.
        EXPECT_FALSE(r.core);
        // An exit status means something only when no signal ended the process.
        if (c.signal == 0) {
            EXPECT_EQ(r.status, 0);
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(leftInWork(), std::vector<std::string>{});
    }
}

TEST_F(Install, NohupStaysInForceForTheTools) {
    // An ignored signal stays ignored across exec, whereas a handler is reset to the default. The
    // tools therefore see SIGINT ignored only if velk leaves it that way when it starts them.
    ChildOptions o = options();
    o.ignoreInterrupt = true;
    install({"foo"}, o);
    EXPECT_NE(ws.log("git").find("sigign: INT\n"), std::string::npos) << ws.log("git");
    EXPECT_NE(ws.log("makepkg").find("sigign: INT\n"), std::string::npos) << ws.log("makepkg");
}

TEST_F(Uninstall, RunsSudoPacmanOnVelksOwnStreams) {
    struct Case {
        const char* what;
        cli::Args args;
        Env env;
        bool noSudo;
        std::string out, err;
        std::string argv;  // what sudo received, or "" when it never ran
    } cases[] = {
        {"ok",
         {"foo"},
         {{"STANDIN_SUDO_DO", "read a; echo \"[Y/n] $a\""}},
         false,
         "uninstalling: foo\n[Y/n] y\nuninstall successful\n",
         "",
         "[pacman] [-R] [--] [foo]"},
        {"refused",
         {"foo"},
         {{"STANDIN_SUDO_DO", "echo 'error: target not found: foo' >&2; exit 1"}},
         false,
         "uninstalling: foo\n",
         "error: target not found: foo\n",
         "[pacman] [-R] [--] [foo]"},
        {"sudo missing",
         {"foo"},
         {},
         true,
         "uninstalling: foo\n",
         "error: cannot run sudo: exec: \"sudo\": executable file not found in $PATH\n",
         ""},
        {"killed",
         {"foo"},
         {{"STANDIN_SUDO_DO", "kill -s TERM $$"}},
         false,
         "uninstalling: foo\n",
         "",
         "[pacman] [-R] [--] [foo]"},
        {"no name", {}, {}, false, "", "error: package name required\n", ""},
        {"every name, in one pacman",
         {"a", "b"},
         {},
         false,
         "uninstalling: a b\nuninstall successful\n",
         "",
         "[pacman] [-R] [--] [a] [b]"},
        {"names unchanged",
         {"-x/../y z"},
         {},
         false,
         "uninstalling: -x/../y z\nuninstall successful\n",
         "",
         "[pacman] [-R] [--] [-x/../y z]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ws.logs / "sudo");
        if (c.noSudo) fs::rename(ws.bin / "sudo", ws.root / "sudo");
        ChildOptions o = options(c.env);
        o.input = "y\n";
        Result r = uninstall(c.args, o);
        if (c.noSudo) fs::rename(ws.root / "sudo", ws.bin / "sudo");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ws.log("sudo"), c.argv.empty() ? ""
                                                 : "argv: " + c.argv + "\ncwd: " + work +
                                                       "\nenv-pwd: PWD=" + kShellPwd +
                                                       "\nstdin: " + inputFile() + "\nsigign: \n");
    }
}

TEST_F(Uninstall, CtrlCEndsVelkByTheSignal) {
    // The signal goes to the whole group, so velk receives it along with sudo; it must end by
    // SIGINT and print no success line.
    ChildOptions o = options({{"STANDIN_SUDO_DO", "kill -s INT 0"}});
    o.ownGroup = true;
    Result r = uninstall({"foo"}, o);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "uninstalling: foo\n");
}

}  // namespace
