// Saving the built packages out of a clone: moved, never over a file of the
// user's, only regular files, and only from the clone itself (or a
// directory below it); the hint that names them, safe to paste.
#include "cmd/rescue.hpp"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/process.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, so comparing with a text that is not empty
// also shows that the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test runs inside work, with the clone in work/base and a separate pkgdest beside it, so that
// the three places a package can be in are distinct.
class Rescue : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velk-rescue-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Resolves links in the temporary path, so that the absolute names built from it agree
        // with the working directory as the system reports it.
        root = fs::canonical(tmpl);
        fs::create_directories(root / "work" / "base");
        fs::create_directories(root / "pkgdest");
        old = fs::current_path();
        // Both the clone name "base" and the bare file names in the test are relative to this
        // directory. The setting belongs to the whole process, so the former one is kept in old.
        fs::current_path(root / "work");
    }
    void TearDown() override {
        // Leaves the directory before removing it.
        fs::current_path(old);
        fs::remove_all(root);
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    fs::path root, old;
};

TEST_F(Rescue, MovesWhatWasBuiltWithoutReplacingAnything) {
    const fs::path clone = root / "work" / "base";
    write(clone / "a-1-1-x86_64.pkg.tar.zst", "a");
    write(clone / "a-1-1-x86_64.pkg.tar.zst.sig", "a-sig");
    write(clone / "b-1-1-x86_64.pkg.tar.zst", "b");
    write("b-1-1-x86_64.pkg.tar.zst", "the user's own");
    fs::create_symlink("/etc/passwd", clone / "c-1-1-x86_64.pkg.tar.zst");
    write(root / "pkgdest" / "d-1-1-x86_64.pkg.tar.zst", "d");
    // A PKGDEST inside the clone, given absolute or (set by the PKGBUILD)
    // relative to it, goes with the clone: what is there is moved too.
    fs::create_directories(clone / "out" / "deep");
    write(clone / "out" / "deep" / "f-1-1-any.pkg.tar.zst", "f");
    write(clone / "out" / "g-1-1-any.pkg.tar.zst", "g");
    // One that leads out of the clone through a link stays where it is.
    fs::create_directory_symlink(root / "pkgdest", clone / "away");
    write(root / "pkgdest" / "h-1-1-any.pkg.tar.zst", "h");
    write(root / "pkgdest" / "i-1-1-any.pkg.tar.zst", "i");

    const std::string listed = (clone / "a-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "b-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "c-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "base-debug-1-1-x86_64.pkg.tar.zst").string() + "\n\n" +
                               (root / "pkgdest" / "d-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               "==> WARNING: a message, not a file\n" +
                               (clone / "out" / "deep" / "f-1-1-any.pkg.tar.zst").string() +
                               "\nout/g-1-1-any.pkg.tar.zst\naway/h-1-1-any.pkg.tar.zst\n" +
                               (clone / "away" / "i-1-1-any.pkg.tar.zst").string() + "\n";
    const auto files = cmd::rescue::packageFiles("base", listed);
    ASSERT_EQ(files.size(), 9u);
    EXPECT_EQ(files[6], "base/out/g-1-1-any.pkg.tar.zst");

    const auto r = cmd::rescue::rescueBuilt("base", files);
    EXPECT_EQ(r.moved,
              (std::vector<std::string>{"a-1-1-x86_64.pkg.tar.zst", "a-1-1-x86_64.pkg.tar.zst.sig",
                                        "f-1-1-any.pkg.tar.zst", "g-1-1-any.pkg.tar.zst"}));
    EXPECT_EQ(r.elsewhere, (std::vector<std::string>{
                               files[4], (root / "pkgdest" / "h-1-1-any.pkg.tar.zst").string(),
                               (root / "pkgdest" / "i-1-1-any.pkg.tar.zst").string()}));
    EXPECT_EQ(r.problems,
              (std::vector<std::string>{
                  "\"b-1-1-x86_64.pkg.tar.zst\": the working directory has a file of that name",
                  "\"c-1-1-x86_64.pkg.tar.zst\": not a regular file"}));

    EXPECT_EQ(slurp("a-1-1-x86_64.pkg.tar.zst"), "a");
    EXPECT_EQ(slurp("a-1-1-x86_64.pkg.tar.zst.sig"), "a-sig");
    EXPECT_EQ(slurp("f-1-1-any.pkg.tar.zst"), "f");
    EXPECT_EQ(slurp("g-1-1-any.pkg.tar.zst"), "g");
    EXPECT_FALSE(fs::exists(clone / "a-1-1-x86_64.pkg.tar.zst"));
    EXPECT_EQ(slurp("b-1-1-x86_64.pkg.tar.zst"), "the user's own");
    EXPECT_EQ(slurp(clone / "b-1-1-x86_64.pkg.tar.zst"), "b");
    EXPECT_FALSE(fs::exists(fs::symlink_status("c-1-1-x86_64.pkg.tar.zst")));
    EXPECT_TRUE(fs::is_symlink(clone / "c-1-1-x86_64.pkg.tar.zst"));
    EXPECT_EQ(slurp(root / "pkgdest" / "h-1-1-any.pkg.tar.zst"), "h");

    // A name taken by a dangling link counts as taken too.
    write(clone / "e-1-1-any.pkg.tar.zst", "e");
    fs::create_symlink("nowhere", "e-1-1-any.pkg.tar.zst");
    const auto e = cmd::rescue::rescueBuilt("base", {(clone / "e-1-1-any.pkg.tar.zst").string()});
    EXPECT_TRUE(e.moved.empty());
    EXPECT_EQ(e.problems.size(), 1u);
    EXPECT_EQ(fs::read_symlink("e-1-1-any.pkg.tar.zst"), "nowhere");
}

// Makes link() and linkat() fail with EPERM in this process, as they do on
// a file system without hard links; false when the kernel refuses.
bool withoutHardLinks() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where no hard link can be made the file is renamed, and still never over
// a file of the user's.
TEST_F(Rescue, WithoutHardLinksRenamesButNeverOverAFile) {
    const fs::path clone = root / "work" / "base";
    write(clone / "a-1-1-any.pkg.tar.zst", "a");
    write(clone / "b-1-1-any.pkg.tar.zst", "b");
    write("b-1-1-any.pkg.tar.zst", "the user's own");
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!withoutHardLinks() || link("b-1-1-any.pkg.tar.zst", "probe") == 0) _exit(3);
        const auto r =
            cmd::rescue::rescueBuilt("base", {(clone / "a-1-1-any.pkg.tar.zst").string(),
                                              (clone / "b-1-1-any.pkg.tar.zst").string()});
        _exit(r.moved == std::vector<std::string>{"a-1-1-any.pkg.tar.zst"} &&
                      r.problems == std::vector<std::string>{"\"b-1-1-any.pkg.tar.zst\": the "
                                                             "working directory has a file of "
                                                             "that name"}
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "seccomp cannot take hard links away here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp("a-1-1-any.pkg.tar.zst"), "a");
    EXPECT_FALSE(fs::exists(clone / "a-1-1-any.pkg.tar.zst"));
    EXPECT_EQ(slurp("b-1-1-any.pkg.tar.zst"), "the user's own");
    EXPECT_EQ(slurp(clone / "b-1-1-any.pkg.tar.zst"), "b");
}

// The real makepkg builds a package whose PKGEXT is a shell command, into
// a PKGDEST inside the clone: the file is kept, and the hint, pasted into
// sh, hands pacman exactly that file and runs nothing else.
TEST_F(Rescue, TheHintPastedIntoAShellRunsOnlyPacman) {
    if (!sys::findProgram("makepkg", std::getenv("PATH"))) GTEST_SKIP() << "no makepkg";
    const fs::path clone = root / "work" / "base";
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "sudo") << "#!/bin/sh\nprintf '[%s]\\n' \"$@\" >>\"$SUDO_LOG\"\n";
    fs::permissions(bin / "sudo", fs::perms::owner_all);
    struct Case {
        const char* what;
        std::string pkgdest;  // in the environment; "" for the PKGBUILD's own
    } cases[] = {{"a relative PKGDEST", "out"}, {"the PKGBUILD's PKGDEST", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(clone / "out" / "deep");
        write(clone / "PKGBUILD",
              std::string("pkgname=oddext\npkgver=1.0\npkgrel=1\narch=(any)\n"
                          "PKGEXT='.tar;touch${IFS}PWNED;.tar'\n") +
                  (c.pkgdest.empty() ? "PKGDEST=\"$startdir/out/deep\"\n" : "") +
                  "package() { :; }\n");
        // makepkg refuses to run as root: then as nobody, in a clone of its own.
        std::vector<std::string> args = {"HOME=" + root.string(), "PKGDEST=" + c.pkgdest,
                                         "BUILDDIR=", "makepkg"};
        if (geteuid() == 0) {
            for (const fs::path& p :
                 {root, root / "work", clone, clone / "out", clone / "out" / "deep"})
                ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "env"});
        }
        const std::string program = geteuid() == 0 ? "setpriv" : "env";
        std::string captured;
        auto built = args;
        built.insert(built.end(), {"--nodeps", "--noconfirm"});
        ASSERT_TRUE(
            sys::run({.program = program, .args = built, .dir = "base", .captured = &captured})
                .ok())
            << captured;
        captured.clear();
        auto listing = args;
        listing.emplace_back("--packagelist");
        ASSERT_TRUE(
            sys::run({.program = program, .args = listing, .dir = "base", .captured = &captured})
                .ok())
            << captured;

        const auto r =
            cmd::rescue::rescueBuilt("base", cmd::rescue::packageFiles("base", captured));
        const std::string file = "oddext-1.0-1-any.tar;touch${IFS}PWNED;.tar";
        ASSERT_EQ(r.moved, std::vector<std::string>{file});
        fs::remove_all(clone);
        const std::string hint = cmd::rescue::installCommand(r.moved, false);
        EXPECT_EQ(hint, "sudo pacman -U '" + file + "'");

        setenv("SUDO_LOG", (root / "sudo.log").c_str(), 1);
        std::string shell;
        ASSERT_TRUE(sys::run({.program = "sh",
                              .args = {"-c", "PATH=" + bin.string() + ":$PATH; " + hint},
                              .captured = &shell})
                        .ok())
            << shell;
        unsetenv("SUDO_LOG");
        EXPECT_EQ(slurp(root / "sudo.log"), "[pacman]\n[-U]\n[" + file + "]\n");
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists("PWNED"));
        fs::remove(root / "sudo.log");
        fs::remove(file);
    }
}

// Files from outside stay operands however they begin.
TEST(RescueHint, NamesEveryFileAsAFile) {
    EXPECT_EQ(cmd::rescue::installCommand({"a-1-1-any.pkg.tar.zst", "/p d/b.pkg.tar"}, true),
              "sudo pacman -U --asdeps a-1-1-any.pkg.tar.zst '/p d/b.pkg.tar'");
    EXPECT_EQ(cmd::rescue::installCommand({"-a.pkg.tar"}, false), "sudo pacman -U -- -a.pkg.tar");
}

}  // namespace
