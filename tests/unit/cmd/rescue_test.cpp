// Saving the built packages out of a clone: moved, never over a file of the
// user's, only regular files, and only from the clone itself.
#include "cmd/rescue.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    // A bare name, so this one lands in the working directory, where b would have to go.
    write("b-1-1-x86_64.pkg.tar.zst", "the user's own");
    fs::create_symlink("/etc/passwd", clone / "c-1-1-x86_64.pkg.tar.zst");
    write(root / "pkgdest" / "d-1-1-x86_64.pkg.tar.zst", "d");

    // Five paths and one blank line. The signature of a is not listed, and the base-debug package
    // is listed although it was never created.
    const std::string listed = (clone / "a-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "b-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "c-1-1-x86_64.pkg.tar.zst").string() + "\n" +
                               (clone / "base-debug-1-1-x86_64.pkg.tar.zst").string() + "\n\n" +
                               (root / "pkgdest" / "d-1-1-x86_64.pkg.tar.zst").string() + "\n";
    const auto files = cmd::rescue::packageFiles(listed);
    ASSERT_EQ(files.size(), 5u);

    const auto r = cmd::rescue::rescueBuilt("base", files);
    // The signature moves along with its package without having been listed.
    EXPECT_EQ(r.moved, (std::vector<std::string>{"a-1-1-x86_64.pkg.tar.zst",
                                                 "a-1-1-x86_64.pkg.tar.zst.sig"}));
    // files[4] is the package in pkgdest: it is outside the clone, so it is reported and left
    // where it is. The base-debug package turns up in none of the three lists, so a listed file
    // that does not exist is no problem.
    EXPECT_EQ(r.elsewhere, std::vector<std::string>{files[4]});
    EXPECT_EQ(r.problems,
              (std::vector<std::string>{
                  "\"b-1-1-x86_64.pkg.tar.zst\": the working directory has a file of that name",
                  "\"c-1-1-x86_64.pkg.tar.zst\": not a regular file"}));

    EXPECT_EQ(slurp("a-1-1-x86_64.pkg.tar.zst"), "a");
    EXPECT_EQ(slurp("a-1-1-x86_64.pkg.tar.zst.sig"), "a-sig");
    EXPECT_FALSE(fs::exists(clone / "a-1-1-x86_64.pkg.tar.zst"));
    EXPECT_EQ(slurp("b-1-1-x86_64.pkg.tar.zst"), "the user's own");
    EXPECT_EQ(slurp(clone / "b-1-1-x86_64.pkg.tar.zst"), "b");
    // Looks at the name itself. Plain exists would follow a link and could answer for its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status("c-1-1-x86_64.pkg.tar.zst")));
    EXPECT_TRUE(fs::is_symlink(clone / "c-1-1-x86_64.pkg.tar.zst"));

    // A name taken by a dangling link counts as taken too.
    write(clone / "e-1-1-any.pkg.tar.zst", "e");
    // The target does not exist, so a check that follows links would call the name free, and the
    // move would then replace the link.
    fs::create_symlink("nowhere", "e-1-1-any.pkg.tar.zst");
    const auto e = cmd::rescue::rescueBuilt("base", {(clone / "e-1-1-any.pkg.tar.zst").string()});
    EXPECT_TRUE(e.moved.empty());
    EXPECT_EQ(e.problems.size(), 1u);
    EXPECT_EQ(fs::read_symlink("e-1-1-any.pkg.tar.zst"), "nowhere");
}

}  // namespace
