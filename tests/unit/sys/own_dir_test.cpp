/*
 * Checks directories that are recognised by identity, not by name. makeOwnDirectory returns the
 * device and inode of what it made; CheckedDirectory::open and removeOwnTree take that pair later
 * and refuse anything else found under the name. The tests swap, link, rename or change the mode
 * of directories between these calls to see which ones are still accepted. They use relative
 * names, so the fixture moves the process into a fresh workspace first.
 */
#include "sys/own_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stand-ins/workspace.hpp"
#include "sys/fs.hpp"

namespace {

namespace fs = std::filesystem;
using standins::Workspace;

class OwnDirectory : public ::testing::Test {
protected:
    Workspace ws{standins::kNoTools};
    // Read while the fixture is constructed, before SetUp changes the directory, so TearDown can
    // go back before ws is destroyed.
    fs::path oldCwd = fs::current_path();
    void SetUp() override { fs::current_path(ws.work); }
    void TearDown() override { fs::current_path(oldCwd); }

    // A failure is recorded but does not end the test; the caller then goes on with an empty id.
    sys::DirectoryId make(const std::string& name) {
        const sys::Made made = sys::makeOwnDirectory(name);
        EXPECT_TRUE(made.id) << name << ": " << made.error;
        return made.id.value_or(sys::DirectoryId{});
    }
};

TEST_F(OwnDirectory, MadeExclusivelyAndClosedToOthersWhateverTheUmask) {
    // Nothing is masked, so the 0755 below is the mode that was asked for.
    const mode_t old = umask(0);
    const sys::DirectoryId id = make("d");
    umask(old);
    struct stat st {};
    ASSERT_EQ(lstat("d", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ((sys::DirectoryId{st.st_dev, st.st_ino}), id);
    EXPECT_EQ(sys::makeOwnDirectory("d").error, EEXIST);
    // The link points nowhere, yet the name counts as taken: it is not followed to create its
    // target.
    fs::create_symlink("nowhere", "link");
    EXPECT_EQ(sys::makeOwnDirectory("link").error, EEXIST);
}

TEST_F(OwnDirectory, OpensOnlyTheDirectoryItMadeStillTheUsersAndClosed) {
    const sys::DirectoryId id = make("mine");
    fs::create_directory("other");
    fs::create_directory_symlink("mine", "link");
    standins::writeFile(ws.work / "file", "");
    fs::create_directory("open");
    // Set explicitly because the umask may have removed the group's write bit at creation.
    chmod("open", 0775);
    struct Case {
        const char* name;
        bool withId;
        std::string problem;  // "" when it opens
    } cases[] = {
        {"mine", true, ""},
        {"other", false, ""},
        {"other", true, "it is not the directory velk made"},
        {"link", true, "it is a symbolic link"},
        {"file", false, "it is not a directory"},
        {"open", false, "others can write to it"},
        {"missing", false, "no such file or directory"},
    };
    for (const auto& c : cases) {
        auto d = sys::CheckedDirectory::open(c.name, c.withId ? std::optional(id) : std::nullopt);
        EXPECT_EQ(d.ok(), c.problem.empty()) << c.name;
        EXPECT_EQ(d.problem(), c.problem) << c.name;
    }
    auto d = sys::CheckedDirectory::open("mine", id);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.recheck(), std::nullopt);
    chmod("mine", 0757);
    EXPECT_EQ(d.recheck(), "others can write to it");
    if (standins::canDropPrivileges()) {
        // Closes the directory again first, so that the owner is the only thing left to object to.
        chmod("mine", 0755);
        ASSERT_EQ(lchown("mine", standins::kNobody, standins::kNobody), 0);
        EXPECT_EQ(d.recheck(), "it is owned by another user");
        EXPECT_EQ(sys::CheckedDirectory::open("mine", id).problem(), "it is owned by another user");
    }
}

TEST_F(OwnDirectory, ReadsABoundedRegularFileThroughTheDirectory) {
    make("d");
    auto d = sys::CheckedDirectory::open("d", std::nullopt);
    ASSERT_TRUE(d.ok());
    standins::writeFile(ws.work / "d" / "small", "abc");
    // One byte over the limit of 10 used below: the read is refused with an error, not cut short.
    standins::writeFile(ws.work / "d" / "big", std::string(11, 'x'));
    using Kind = sys::FileRead::Kind;
    EXPECT_EQ(sys::readRegularFile(d.fd(), "small", 10).text, "abc");
    EXPECT_EQ(sys::readRegularFile(d.fd(), "missing", 10).kind, Kind::Missing);
    EXPECT_EQ(sys::readRegularFile(d.fd(), "big", 10).error, "larger than 10 bytes");
    // The directory, not the name: a swap afterwards changes nothing.
    fs::rename(ws.work / "d", ws.work / "moved");
    EXPECT_EQ(sys::readRegularFile(d.fd(), "small", 10).text, "abc");
}

TEST_F(OwnDirectory, RemovesOnlyWhileItIsTheDirectoryItMade) {
    const sys::DirectoryId id = make("d");
    standins::writeFile(ws.work / "d" / "x", "x");
    // The original lives on under another name, so its inode cannot be reused and the new d is
    // sure to have a different identity.
    fs::rename("d", "away");
    fs::create_directory("d");
    standins::writeFile(ws.work / "d" / "theirs", "theirs");
    EXPECT_EQ(sys::removeOwnTree("d", id), "openat d: not the directory velk made");
    EXPECT_TRUE(fs::exists(ws.work / "d" / "theirs"));
    fs::remove_all("d");
    // The link leads to the very directory that was made, and it is still refused because the name
    // itself is a link.
    fs::create_directory_symlink("away", "d");
    EXPECT_EQ(sys::removeOwnTree("d", id), "openat d: not the directory velk made");
    EXPECT_TRUE(fs::is_symlink(ws.work / "d"));  // a link is not unlinked either
    fs::remove("d");
    // A rename keeps device and inode, so under its old name the directory matches id again and
    // can be removed.
    fs::rename("away", "d");
    EXPECT_EQ(sys::removeOwnTree("d", id), std::nullopt);
    EXPECT_FALSE(fs::exists(ws.work / "d"));
    EXPECT_EQ(sys::removeOwnTree("d", id), std::nullopt);  // gone counts as removed
}

}  // namespace
