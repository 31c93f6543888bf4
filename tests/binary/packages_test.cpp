// velk install and velk uninstall through the built binary, with stand-ins
// for git, makepkg and sudo as the only programs on PATH: the wiring from the
// command line to the actions, the exit status, and the order of velk's lines
// and the tools' output on one terminal.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "harness.hpp"
#include "stand-ins/workspace.hpp"
#include "sys/fs.hpp"

namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// Ends in a slash, so a package's address is this plus its name. RealGit also hands it to git as
// the prefix to be rewritten, so it has to match the start of the address velk asks for exactly.
const std::string kUrl = "https://aur.archlinux.org/";

// How velk is started: plain, with standard error on standard output (one
// terminal), as an unprivileged user, in a process group of its own.
struct How {
    // With this set, everything arrives in Run::out in the order it was written and Run::err stays
    // empty.
    bool combined = false;
    bool asNobody = false;
    bool ownGroup = false;
    // The name without SIG, such as INT, as it is handed to env.
    const char* ignoring = nullptr;  ///< a signal velk is started ignoring
};

class Binary : public ::testing::Test {
protected:
    standins::Workspace ws;
    std::string work = fs::canonical(ws.work).string();

    // Builds the command from the inside out: each wrapper is put in front of what is there, so
    // with everything set the shell starts env, which starts setsid, then setpriv, then velk. Each
    // one replaces itself by the next through exec, so the process that harness::run waits for
    // ends up being velk, and its exit status or signal is velk's own.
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
        // setsid forks only when it is already a group leader. A freshly spawned child is not, so
        // it goes on under the same pid.
        if (how.ownGroup) wrap({"/usr/bin/setsid"});
        // An ignored signal stays ignored across exec, which is how the setting gets through the
        // remaining wrappers to velk.
        if (how.ignoring) wrap({"/usr/bin/env", std::string("--ignore-signal=") + how.ignoring});
        // The last sh becomes $0, so "$@" starts at the real command.
        if (how.combined) wrap({"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"});

        harness::Options o;
        o.env = ws.env(extra);
        o.cwd = work;
        o.input = input;
        o.program = argv[0];
        // harness::run puts the program in front again as argv[0], so only what follows it is
        // passed here.
        return harness::run({argv.begin() + 1, argv.end()}, o);
    }
    bool workIsEmpty() const { return fs::is_empty(ws.work); }

    // Runs velk in a forked child that starts in work/ with the stand-ins'
    // environment, standard input from the null device and its output in
    // files; `setUp` runs in the child just before velk is started, to
    // change what a plain start cannot (a closed pipe as output, a working
    // directory no path reaches, limits, the user).
    harness::Run velkForked(const std::vector<std::string>& args, const Env& extra,
                            const std::function<void()>& setUp) {
        const fs::path outFile = ws.root / "velk.out", errFile = ws.root / "velk.err";
        std::vector<std::string> store = {harness::velkBinary()};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        for (auto& [k, v] : ws.env(extra)) envStore.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(120);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // Nothing of the test's own reaches velk.
            close_range(3, ~0U, 0);
            signal(SIGINT, SIG_DFL);
            signal(SIGQUIT, SIG_DFL);
            signal(SIGPIPE, SIG_DFL);
            setUp();
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        harness::Run r;
        r.peakKiB = usage.ru_maxrss;
        r.out = standins::readFile(outFile);
        r.err = standins::readFile(errFile);
        if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        return r;
    }
};

// In a forked child: drops to kNobody for good, or ends the child.
void becomeNobody() {
    // Groups go first, then the group id, then the user id, because a process that has given up
    // root may no longer change its groups. Setting the real, effective and saved ids together
    // leaves no saved id to return to.
    if (setgroups(0, nullptr) != 0 ||
        setresgid(standins::kNobody, standins::kNobody, standins::kNobody) != 0 ||
        setresuid(standins::kNobody, standins::kNobody, standins::kNobody) != 0)
        _exit(122);
}

// Both streams are joined, since the order between velk's lines and makepkg's two streams could
// not be seen in separate pipes. Git's chatter is missing from the expected text because velk
// captures it and the clone succeeded. The logs show the difference in input: git gets the null
// device, while makepkg gets velk's own pipe and reads "answer" from it.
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

// What the AUR says of the package comes between the plan's lines and the
// build's, on the terminal that both streams share.
TEST_F(Binary, TheAursWarningComesBeforeTheBuild) {
    auto r = velk({"install", "foo"},
                  {{"STANDIN_CURL_DO", "echo 'curl: (7) Failed to connect' >&2; exit 7"},
                   {"STANDIN_MAKEPKG_DO", "echo '==> Making package'"}},
                  {.combined = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cloning: " + kUrl +
                         "foo\n"
                         "warning: cannot ask the aur whether the packages have a maintainer, are "
                         "flagged out of date or are new: curl \"" +
                         kUrl +
                         "rpc/v5/info?arg[]=foo\" failed: (7) Failed to connect\n"
                         "building/installing: foo\n"
                         "==> Making package\n"
                         "install successful\n");
}

// Every outcome of both actions and the status it ends with: 0 after the
// success line only, 1 after any failure (with nothing more printed), and
// the signal after an interruption.
TEST_F(Binary, EachOutcomeOfBothActionsEndsVelkAsItWent) {
    const std::string cloning = "cloning: " + kUrl;
    const std::string fooBuilding = cloning + "foo\nbuilding/installing: foo\n";
    struct Case {
        std::vector<std::string> args;
        Env env;
        std::string out, err;
        int status;      // -1: ended by `signal`
        int signal = 0;  // the signal is sent to velk's whole group, as a terminal does
    } cases[] = {
        // Success.
        {{"install", "a", "b"},
         {},
         cloning + "a\n" + cloning +
             "b\nbuilding/installing: a\nbuilding/installing: b\n"
             "install successful\n",
         "",
         0},
        {{"install", "--", "-x"},
         {},
         cloning + "-x\nbuilding/installing: -x\ninstall successful\n",
         "",
         0},
        // The AUR's address, for clones (and the RPC) alike.
        {{"install", "foo"},
         {{"VELK_AUR_URL", "HTTP://mirror.example//"}},
         "cloning: http://mirror.example/foo\nbuilding/installing: foo\ninstall successful\n",
         "",
         0},
        // What the AUR says of it before it is built, or that it cannot be
        // asked: a warning, and the install goes on.
        {{"install", "foo"},
         {{"STANDIN_CURL_DO",
           "printf '%s' '{\"version\":5,\"type\":\"multiinfo\",\"resultcount\":1,\"results\":"
           "[{\"Name\":\"foo\",\"PackageBase\":\"foo\",\"Version\":\"1-1\",\"Maintainer\":null}]}'"
           "; exit 0"}},
         fooBuilding + "install successful\n",
         "warning: foo: no maintainer; read its files before it is built: "
         "https://aur.archlinux.org/cgit/aur.git/tree/?h=foo\n",
         0},
        {{"install", "foo"},
         {{"STANDIN_CURL_DO", "echo 'curl: (6) Could not resolve host: x' >&2; exit 6"}},
         fooBuilding + "install successful\n",
         "warning: cannot ask the aur whether the packages have a maintainer, are flagged out of "
         "date or are new: curl \"https://aur.archlinux.org/rpc/v5/info?arg[]=foo\" failed: (6) "
         "Could not resolve host: x\n",
         0},
        {{"uninstall", "foo"}, {}, "uninstalling: foo\nuninstall successful\n", "", 0},
        {{"uninstall", "--", "-x", "y"}, {}, "uninstalling: -x y\nuninstall successful\n", "", 0},
        // Refused before anything runs.
        {{"install"}, {}, "", "error: package name required\n", 1},
        {{"install", ".."},
         {},
         "",
         "error: invalid package name \"..\": must be a single path component\n",
         1},
        {{"install", ""},
         {},
         "",
         "error: invalid package name \"\": must be a single path component\n",
         1},
        {{"install", "foo"},
         {{"VELK_AUR_URL", "ftp://mirror.example"}},
         "",
         "error: VELK_AUR_URL is not an http:// or https:// URL: \"ftp://mirror.example\"\n",
         1},
        {{"uninstall"}, {}, "", "error: package name required\n", 1},
        // A tool that fails.
        {{"install", "foo"},
         {{"STANDIN_GIT_DO", "echo 'fatal: repository not found' >&2; exit 128"}},
         cloning + "foo\n",
         "git clone failed: exit status 128\nfatal: repository not found\n\n",
         1},
        {{"install", "foo"}, {{"STANDIN_MAKEPKG_DO", "exit 1"}}, fooBuilding, "", 1},
        {{"install", "foo"}, {{"STANDIN_MAKEPKG_DO", "kill -s KILL $$"}}, fooBuilding, "", 1},
        {{"uninstall", "foo"},
         {{"STANDIN_SUDO_DO", "echo 'error: target not found: foo' >&2; exit 1"}},
         "uninstalling: foo\n",
         "error: target not found: foo\n",
         1},
        // A tool that is not there.
        {{"install", "foo"},
         {{"PATH", "/nonexistent"}},
         cloning + "foo\n",
         "git clone failed: exec: \"git\": executable file not found in $PATH\n\n",
         1},
        {{"uninstall", "foo"},
         {{"PATH", "/nonexistent"}},
         "uninstalling: foo\n",
         "error: cannot run sudo: exec: \"sudo\": executable file not found in $PATH\n",
         1},
        // Interrupted.
        {{"install", "foo"},
         {{"STANDIN_GIT_DO", "kill -s INT 0"}},
         cloning + "foo\n",
         "git clone failed: signal: interrupt\n\n",
         -1,
         SIGINT},
        {{"install", "foo"},
         {{"STANDIN_MAKEPKG_DO", "kill -s INT 0"}},
         fooBuilding,
         "",
         -1,
         SIGINT},
        {{"uninstall", "foo"},
         {{"STANDIN_SUDO_DO", "kill -s INT 0"}},
         "uninstalling: foo\n",
         "",
         -1,
         SIGINT},
    };
    for (const auto& c : cases) {
        std::string line;
        for (auto& a : c.args) line += " [" + a + "]";
        SCOPED_TRACE(line);
        auto r = velk(c.args, c.env, {.ownGroup = c.signal != 0});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(workIsEmpty());
    }
    const std::string sudo = ws.log("sudo");
    EXPECT_NE(sudo.find("argv: [pacman] [-R] [--] [-x] [y]\n"), std::string::npos) << sudo;
}

// Root would pass over the permission bits, so velk drops to an ordinary user where it can. Mode
// 111 on pkg keeps its entries from being listed until the mode is changed, and mode 555 on the
// working directory keeps foo itself from being unlinked. The warning goes to standard error, so
// the streams are joined to see that it precedes the success line.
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
    // Everything inside the clone was still removed, pkg included; only the top directory had to
    // stay.
    EXPECT_TRUE(fs::is_empty(ws.work / "foo"));
}

TEST_F(Binary, CtrlCDuringTheBuildRemovesTheCloneThenEndsVelkByIt) {
    // Signalling process group 0 reaches the tool and velk together, as a terminal's Ctrl-C does.
    // velk has to outlive its copy long enough to remove the clone, the unlistable pkg included,
    // and then die of the same signal, so that a calling shell sees an interrupted command and not
    // a normal exit.
    auto r = velk({"install", "foo"},
                  {{"STANDIN_MAKEPKG_DO", "mkdir -p pkg/x; chmod 111 pkg; kill -s INT 0"}},
                  {.asNobody = standins::canDropPrivileges(), .ownGroup = true});
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "cloning: " + kUrl + "foo\nbuilding/installing: foo\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(workIsEmpty());

    // Here there is no clone to remove, but the ending is the same: death by the signal and no
    // success line.
    r = velk({"uninstall", "foo"}, {{"STANDIN_SUDO_DO", "kill -s INT 0"}}, {.ownGroup = true});
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "uninstalling: foo\n");
}

// With the real git, cloning from a local bare repository through git's URL
// rewriting, so that velk still asks for the AUR's URL.
class RealGit : public Binary {
protected:
    fs::path aur = ws.root / "aur";
    fs::path outside = ws.root / "outside";

    void SetUp() override {
        const fs::path src = ws.root / "src";
        fs::create_directories(src);
        fs::create_directories(outside);
        standins::writeFile(src / "PKGBUILD", "pkgname=foo\n");
        const std::string script = "set -e; cd '" + src.string() +
                                   "'; git init -q; git add PKGBUILD; "
                                   "git -c user.name=t -c user.email=t@t commit -qm one; "
                                   "git clone -q --bare . '" +
                                   (aur / "foo").string() + "'";
        ASSERT_EQ(std::system(("HOME=" + ws.root.string() + " sh -c \"" + script + "\"").c_str()),
                  0);
        fs::remove(ws.bin / "git");
        fs::create_symlink("/usr/bin/git", ws.bin / "git");
    }
    Env gitEnv() const {
        return {{"GIT_CONFIG_NOSYSTEM", "1"},
                {"GIT_CONFIG_COUNT", "1"},
                {"GIT_CONFIG_KEY_0", "url.file://" + aur.string() + "/.insteadOf"},
                {"GIT_CONFIG_VALUE_0", kUrl}};
    }
};

TEST_F(RealGit, NothingIsClonedIntoOrThroughAnEntryOfThePackagesName) {
    const std::string cloning = "cloning: " + kUrl + "foo\n";
    const std::string gitRefuses =
        "git clone failed: exit status 128\nfatal: destination path 'foo' already exists and is "
        "not an empty directory.\n\n";
    const fs::path foo = ws.work / "foo";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string out, err;
    } cases[] = {
        {"nothing there", [] {}, cloning + "building/installing: foo\ninstall successful\n", ""},
        {"an empty directory",
         [&] {
             fs::create_directory(foo);
             chmod(foo.c_str(), 0700);
         },
         "", "error: cannot clone into \"foo\": it is an empty directory\n"},
        {"a link to an empty directory", [&] { fs::create_directory_symlink(outside, foo); }, "",
         "error: cannot clone into \"foo\": it is a symbolic link\n"},
        {"a link to a directory with files",
         [&] {
             standins::writeFile(outside / "mine", "mine");
             fs::create_directory_symlink(outside, foo);
         },
         "", "error: cannot clone into \"foo\": it is a symbolic link\n"},
        {"a dangling link", [&] { fs::create_symlink(ws.root / "nowhere", foo); }, "",
         "error: cannot clone into \"foo\": it is a symbolic link\n"},
        {"a link to a file", [&] { fs::create_symlink(outside / "mine", foo); }, "",
         "error: cannot clone into \"foo\": it is a symbolic link\n"},
        // git refuses these by itself, as before.
        {"a directory with files",
         [&] {
             fs::create_directory(foo);
             standins::writeFile(foo / "mine", "mine");
         },
         cloning, gitRefuses},
        {"a file", [&] { standins::writeFile(foo, "mine"); }, cloning, gitRefuses},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto before = fs::symlink_status(foo).type();
        fs::remove(ws.logs / "makepkg");
        auto r = velk({"install", "foo"}, gitEnv());
        EXPECT_EQ(r.status, c.out.ends_with("install successful\n") ? 0 : 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Whatever was there is still there, as it was; only the clone of
        // an empty name was built, and it is gone.
        EXPECT_EQ(fs::symlink_status(foo).type(), before);
        EXPECT_EQ(ws.log("makepkg").empty(), before != fs::file_type::not_found);
        EXPECT_FALSE(fs::exists(outside / "PKGBUILD"));
        EXPECT_FALSE(fs::exists(outside / ".git"));
        if (fs::is_directory(fs::symlink_status(foo))) {
            EXPECT_FALSE(fs::exists(foo / ".git"));
        }
        std::error_code ec;
        fs::remove_all(foo, ec);
        fs::remove(outside / "mine", ec);
    }
}

TEST_F(Binary, AClosedOutputStillLetsTheActionFinishAndRemoveTheClone) {
    // The reading end of the pipe is closed before velk starts, as after
    // `velk install foo | head -n1` has read its line.
    auto closedPipeAs = [](std::vector<int> fds) {
        return [fds] {
            int ends[2];
            if (pipe(ends) != 0) _exit(123);
            close(ends[0]);
            for (int fd : fds) dup2(ends[1], fd);
            close(ends[1]);
        };
    };
    struct Case {
        const char* what;
        std::vector<int> closed;
        Env env;
        int status;
    } cases[] = {
        {"standard output", {1}, {}, 0},
        {"standard error", {2}, {{"STANDIN_MAKEPKG_DO", "exit 1"}}, 1},
        {"both", {1, 2}, {}, 0},
        {"both, failed clone", {1, 2}, {{"STANDIN_GIT_DO", "echo no; exit 128"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ws.logs / "makepkg");
        auto r = velkForked({"install", "foo"}, c.env, closedPipeAs(c.closed));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(workIsEmpty());
        // The tools still get SIGPIPE at its default.
        const std::string makepkg = ws.log("makepkg");
        if (!makepkg.empty()) {
            EXPECT_NE(makepkg.find("sigign: \n"), std::string::npos) << makepkg;
        }
        EXPECT_NE(ws.log("git").find("sigign: \n"), std::string::npos);
    }
}

TEST_F(Binary, TermOrHupToVelkAloneReachesTheToolThenTheCloneGoesAndVelkEndsByIt) {
    const std::string cloning = "cloning: " + kUrl + "foo\n";
    const std::string building = cloning + "building/installing: foo\n";
    // The stand-in notes its pid, signals its parent, velk, and then waits
    // (with velk's output closed) to be stopped by what velk passes on; a
    // tool that velk left running is still there once velk has ended.
    const std::string toVelk = "; exec sleep 29 >/dev/null 2>&1";
    const std::string pidFile = (ws.logs / "tool.pid").string();
    const std::string logPid = "echo $$ > " + pidFile + "; ";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Env env;
        int signal;
        std::string out, err;
    } cases[] = {
        {"TERM during the build",
         {"install", "foo"},
         {{"STANDIN_MAKEPKG_DO",
           logPid + "mkdir -p pkg/x; chmod 111 pkg; kill -s TERM $PPID" + toVelk}},
         SIGTERM,
         building,
         ""},
        {"HUP during the build",
         {"install", "foo"},
         {{"STANDIN_MAKEPKG_DO", logPid + "kill -s HUP $PPID" + toVelk}},
         SIGHUP,
         building,
         ""},
        {"TERM during the clone",
         {"install", "foo"},
         {{"STANDIN_GIT_DO", logPid + "echo Cloning; kill -s TERM $PPID" + toVelk}},
         SIGTERM,
         cloning,
         "git clone failed: signal: terminated\nCloning\n\n"},
        // Told to stop, velk claims no success, whatever the tool did.
        {"TERM to a tool that handles it",
         {"install", "foo"},
         {{"STANDIN_MAKEPKG_DO",
           "trap 'exit 0' TERM; kill -s TERM $PPID; i=0; "
           "while [ $i -lt 2000000 ]; do i=$((i + 1)); done"}},
         SIGTERM,
         building,
         ""},
        {"TERM during uninstall",
         {"uninstall", "foo"},
         {{"STANDIN_SUDO_DO", logPid + "kill -s TERM $PPID" + toVelk}},
         SIGTERM,
         "uninstalling: foo\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = velk(c.args, c.env, {.asNobody = standins::canDropPrivileges()});
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(workIsEmpty());
        // velk reaped its tool before it ended.
        const std::string pid = standins::readFile(pidFile);
        if (!pid.empty()) {
            EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the tool outlived velk";
            if (kill(std::stoi(pid), 0) == 0) kill(std::stoi(pid), SIGKILL);
        }
        fs::remove(pidFile);
    }
}

// The tools get their three streams and nothing else of velk's, nor of the
// tests' that start velk.
TEST_F(Binary, TheToolsGetOnlyTheirThreeStreams) {
    const std::string fds = (ws.logs / "fds").string();
    // The tool's descriptors below 10 (its shell keeps its own from 10 up).
    const std::string list = "ls /proc/$$/fd > " + fds +
                             ".all; awk '$1 < 10 { printf \"%s \", $1 }' " + fds + ".all >> " + fds;
    const Env env = {{"STANDIN_GIT_DO", list}, {"STANDIN_MAKEPKG_DO", list}};
    const std::vector<std::string> args = {"install", "foo"};
    for (const char* how : {"spawned", "forked"}) {
        SCOPED_TRACE(how);
        fs::remove(fds);
        harness::Run r =
            how == std::string("spawned") ? velk(args, env) : velkForked(args, env, [] {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(standins::readFile(fds), "0 1 2 0 1 2 ");
    }
}

TEST_F(Binary, RemovesTreesOfAnyDepth) {
    // makepkg leaves a chain of directories, with a file beside each one.
    auto chain = [](int depth) {
        return "perl -e 'for (1..." + std::to_string(depth) +
               ") { open(my $f, \">\", \"f\") or die; mkdir \"d\" or die; chdir \"d\" or die }'";
    };
    // With 64 descriptors and 1100 levels, a removal that keeps one directory open for each level
    // runs out early. The second row keeps the normal limit and aims at the call stack instead.
    struct Case {
        const char* what;
        int depth;
        rlim_t files;  // RLIMIT_NOFILE for velk, or 0 for the default
    } cases[] = {
        {"deeper than velk may open files", 1100, 64},
        {"deeper than a recursion could go", 20000, 0},
    };
    // Deep trees are slow to make and remove on a journalling file system;
    // a tmpfs, where there is one, keeps the test quick.
    fs::path where = ws.work;
    std::string shm = "/dev/shm/velk-test-XXXXXX";
    // mkdtemp writes the final name into shm in place, so the assignment takes the real directory.
    // If either step fails, the workspace is used.
    if (access("/dev/shm", W_OK) == 0 && mkdtemp(shm.data()) != nullptr) where = shm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback's chdir replaces the start in work/, so the clone is made wherever the tree
        // is to grow.
        auto r = velkForked({"install", "foo"}, {{"STANDIN_MAKEPKG_DO", chain(c.depth)}}, [&] {
            if (chdir(where.c_str()) != 0) _exit(124);
            if (c.files == 0) return;
            struct rlimit lim = {c.files, c.files};
            setrlimit(RLIMIT_NOFILE, &lim);
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.out,
                  "cloning: " + kUrl + "foo\nbuilding/installing: foo\ninstall successful\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_empty(where));
        // Clears what a failed row may have left, so that the next one does not find foo already
        // there.
        sys::removeTree((where / "foo").string());
    }
    if (where != ws.work) sys::removeTree(where.string());
}

// Both rows put velk in a directory whose absolute path cannot be used to get there, while
// relative steps still work. velk must therefore enter the clone relative to where it is, and
// still give makepkg the full path in PWD.
TEST_F(Binary, MakepkgStartsInTheCloneWhereItsAbsolutePathFails) {
    // A working directory deeper than PATH_MAX, reached one step at a time.
    const std::string longName(200, 'l');
    const int levels = 25;
    std::string deepWork = work;
    // Each level adds 201 bytes, so 25 of them add 5025, more than Linux's PATH_MAX of 4096. The
    // string serves only to compare PWD and is never opened.
    for (int i = 0; i < levels; ++i) deepWork += "/" + longName;
    // And one below a directory that the user cannot search.
    const fs::path locked = ws.root / "locked";
    fs::create_directories(locked / "work");
    // Mode 0700 shuts out every user but the owner and root, so anything that resolves the full
    // path as kNobody fails at this directory.
    chmod(locked.c_str(), 0700);

    struct Case {
        const char* what;
        bool asNobody;
        std::function<void()> enter;
        std::string envPwd;  // the PWD makepkg got
    } cases[] = {
        {"path longer than PATH_MAX", false,
         [&] {
             for (int i = 0; i < levels; ++i) {
                 if ((mkdir(longName.c_str(), 0755) != 0 && errno != EEXIST) ||
                     chdir(longName.c_str()) != 0)
                     _exit(124);
             }
         },
         "PWD=" + deepWork + "/foo"},
        {"below a directory the user cannot search", true,
         [&] {
             // Entering comes before dropping the user, because afterwards the path can no longer
             // be walked.
             if (chdir((locked / "work").c_str()) != 0) _exit(124);
             becomeNobody();
         },
         "PWD=" + (locked / "work" / "foo").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !standins::canDropPrivileges()) {
            // Skipping ends the whole test, so the row that needs no root stands first and has
            // been checked by then.
            GTEST_SKIP() << "needs root, to make a directory that the test user cannot search";
        }
        // The inner directory is given away so that the clone can be created in it; its parent
        // stays closed.
        if (c.asNobody)
            standins::changeOwner(locked / "work", standins::kNobody, standins::kNobody);
        fs::remove(ws.logs / "makepkg");
        auto r = velkForked({"install", "foo"},
                            {{"STANDIN_MAKEPKG_DO", "test -f PKGBUILD || echo not in the clone"}},
                            c.enter);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out,
                  "cloning: " + kUrl + "foo\nbuilding/installing: foo\ninstall successful\n");
        const std::string log = ws.log("makepkg");
        EXPECT_NE(log.find("argv: [-si] [--noconfirm]\n"), std::string::npos) << log;
        EXPECT_NE(log.find("env-pwd: " + c.envPwd + "\n"), std::string::npos) << log;
    }
    // Nothing of the clone is left in either place.
    EXPECT_TRUE(fs::is_empty(locked / "work"));
    // Takes down the chain that the first row made step by step, whose full path is too long for a
    // single call.
    EXPECT_EQ(sys::removeTree((ws.work / longName).string()), std::nullopt);
}

TEST_F(Binary, GitsCapturedOutputKeepsItsLast64KiB) {
    // 1 MB of "x" lines, then the reason.
    auto r = velk(
        {"install", "foo"},
        {{"STANDIN_GIT_DO", "yes xxxxxxx | head -c 1000000; echo 'fatal: the reason'; exit 128"}});
    std::string lines;
    for (size_t i = 0; i < 1000000; i += 8) lines += "xxxxxxx\n";
    const std::string all = lines + "fatal: the reason\n";
    const size_t kept = 64 * 1024;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "git clone failed: exit status 128\n[... " +
                         std::to_string(all.size() - kept) +
                         " bytes of earlier output left out ...]\n" +
                         all.substr(all.size() - kept) + "\n");
}

// 600 MB of output from git leave velk's memory small: it keeps only the
// end. Told by velk's peak resident memory rather than by a limit on its
// address space, so that it holds under the sanitizers too, which reserve
// far more address space than they use.
TEST_F(Binary, HugeGitOutputKeepsVelksMemorySmall) {
    auto r = velkForked({"install", "foo"},
                        {{"STANDIN_GIT_DO", "head -c 600000000 /dev/zero; exit 128"}}, [] {});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    const std::string start =
        "git clone failed: exit status 128\n[... 599934464 bytes of earlier output left out ...]\n";
    EXPECT_EQ(r.err.substr(0, start.size()), start);
    EXPECT_GT(r.peakKiB, 0);
    EXPECT_LT(r.peakKiB, 200 * 1024) << "velk's peak resident memory, KiB";
}

TEST_F(Binary, ASignalVelkWasStartedIgnoringStaysIgnored) {
    // The tool dies of the signal (it resets it for itself) or sends it to
    // velk; either way velk ends normally, after the clean-up.
    auto dies = [](const char* sig) {
        return std::string("exec perl -e '$SIG{") + sig + "} = \"DEFAULT\"; kill \"" + sig +
               "\", $$; sleep 5'";
    };
    struct Case {
        const char* sig;
        std::string makepkg;
    } cases[] = {
        {"INT", dies("INT")},
        {"QUIT", dies("QUIT")},
        {"TERM", "kill -s TERM $PPID; exit 1"},
        {"HUP", "kill -s HUP $PPID; exit 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        auto r = velk({"install", "foo"}, {{"STANDIN_MAKEPKG_DO", c.makepkg}}, {.ignoring = c.sig});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);  // the build failed
        EXPECT_EQ(r.out, "cloning: " + kUrl + "foo\nbuilding/installing: foo\n");
        EXPECT_TRUE(workIsEmpty());
    }
}

}  // namespace
