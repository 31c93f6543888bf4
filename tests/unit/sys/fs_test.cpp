#include "sys/fs.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "stand-ins/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using standins::ChildOptions;
using standins::Workspace;

class RemoveTree : public ::testing::Test {
protected:
    Workspace ws{standins::kNoTools};
    fs::path outside = ws.root / "outside";

    void SetUp() override {
        fs::create_directories(outside / "sub");
        standins::writeFile(outside / "keep", "keep");
    }

    void file(const fs::path& p, const std::string& text = "x") {
        fs::create_directories(p.parent_path());
        standins::writeFile(p, text);
    }

    // removeTree("tree") in work/, run in a child (as an unprivileged user
    // when `asNobody`, who must own work/); returns its failure text, or "ok".
    // With `maxFiles`, the child may hold at most that many descriptors.
    std::string removeInChild(bool asNobody, rlim_t maxFiles = 0) {
        ChildOptions o;
        o.cwd = ws.work.string();
        o.asNobody = asNobody;
        auto r = standins::runInChild(ws.root, o, [maxFiles] {
            if (maxFiles != 0) {
                struct rlimit lim = {maxFiles, maxFiles};
                setrlimit(RLIMIT_NOFILE, &lim);
            }
            auto failure = sys::removeTree("tree");
            std::cout << (failure ? *failure : "ok");
        });
        EXPECT_EQ(r.status, 0);
        return r.out;
    }
};

TEST_F(RemoveTree, RemovesEverythingAndFollowsNoLink) {
    const fs::path tree = ws.work / "tree";
    file(tree / "PKGBUILD");
    file(tree / "src" / "deep" / "er" / "file");
    fs::create_directories(tree / "empty");
    fs::create_directory_symlink(outside, tree / "src" / "to-dir");
    fs::create_symlink(outside / "keep", tree / "to-file");
    fs::create_symlink(ws.root / "nowhere", tree / "dangling");
    file(tree / ".git" / "objects" / "ab" / "cdef");

    EXPECT_EQ(removeInChild(false), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(standins::readFile(outside / "keep"), "keep");
    EXPECT_TRUE(fs::is_directory(outside / "sub"));
}

TEST_F(RemoveTree, ALinkOrAFileAtTheTopGoesAlone) {
    fs::create_directory_symlink(outside, ws.work / "tree");
    EXPECT_EQ(removeInChild(false), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(ws.work / "tree")));
    EXPECT_TRUE(fs::exists(outside / "keep"));

    file(ws.work / "tree");
    EXPECT_EQ(removeInChild(false), "ok");
    EXPECT_FALSE(fs::exists(ws.work / "tree"));
}

TEST_F(RemoveTree, MissingCountsAsRemoved) {
    EXPECT_EQ(removeInChild(false), "ok");
}

// What an interrupted makepkg leaves, and other directories the user owns
// but may not list or empty, as seen by a user without privileges.
TEST_F(RemoveTree, OpensUpTheUsersOwnLockedDirectories) {
    const fs::path tree = ws.work / "tree";
    file(tree / "pkg" / "velk" / "usr" / "bin" / "tool");
    file(tree / "readonly" / "file");
    file(tree / "nothing" / "file");
    file(tree / "listonly" / "file");
    chmod((tree / "pkg" / "velk").c_str(), 0555);
    chmod((tree / "pkg").c_str(), 0111);  // d--x--x--x
    chmod((tree / "readonly").c_str(), 0555);
    chmod((tree / "nothing").c_str(), 0);
    chmod((tree / "listonly").c_str(), 0444);
    chmod(tree.c_str(), 0555);

    // As root nothing of this would be in the way.
    const bool drop = standins::canDropPrivileges();
    if (drop) ws.giveWorkTo(standins::kNobody);
    EXPECT_EQ(removeInChild(drop), "ok");
    EXPECT_FALSE(fs::exists(tree));
}

TEST_F(RemoveTree, ReportsTheFirstFailureAndKeepsGoing) {
    if (!standins::canDropPrivileges())
        GTEST_SKIP() << "needs root to make a directory that the test user does not own";
    const fs::path tree = ws.work / "tree";
    file(tree / "a-first");
    file(tree / "src" / "x");
    file(tree / "src" / "y");
    file(tree / "z-last" / "file");
    ws.giveWorkTo(standins::kNobody);
    standins::changeOwner(tree / "src", 0, 0);  // root's, 0755: cannot be emptied
    standins::changeOwner(tree / "src" / "x", 0, 0);

    const std::string failure = removeInChild(true);
    // readdir order decides which of x and y fails first.
    EXPECT_TRUE(failure == "unlinkat tree/src/x: permission denied" ||
                failure == "unlinkat tree/src/y: permission denied")
        << failure;
    EXPECT_TRUE(fs::exists(tree / "src" / "x"));
    EXPECT_FALSE(fs::exists(tree / "a-first"));
    EXPECT_FALSE(fs::exists(tree / "z-last"));
}

// Deeper than the descriptors velk may hold: every level has a file, a link
// out of the tree and a locked pkg/ beside the way down, so the walk must
// come back up through each level and finish it. Far down, one entry the
// user cannot remove is reported with its whole path; all else goes.
TEST_F(RemoveTree, AnyDepthWithFewDescriptorsKeepingEveryPromise) {
    const int depth = 300, blocked = 250;
    const bool drop = standins::canDropPrivileges();
    fs::path level = ws.work / "tree";
    std::string shown = "tree";
    std::vector<fs::path> locked;
    for (int i = 0; i < depth; ++i) {
        file(level / "f");
        fs::create_directory_symlink(outside, level / "out");
        file(level / "pkg" / "x");
        locked.push_back(level / "pkg");
        if (i == blocked && drop) {
            fs::create_directories(level / "root");
            file(level / "root" / "x");
        }
        level /= "d";
        if (i < blocked) shown += "/d";
    }
    fs::create_directories(level);
    for (auto& p : locked) chmod(p.c_str(), 0111);
    if (drop) {
        ws.giveWorkTo(standins::kNobody);
        // root's, 0755: the user cannot empty it.
        standins::changeOwner(ws.work / shown / "root", 0, 0);
        standins::changeOwner(ws.work / shown / "root" / "x", 0, 0);
    }
    const std::string failure = removeInChild(drop, 40);
    if (drop) {
        EXPECT_EQ(failure, "unlinkat " + shown + "/root/x: permission denied");
        EXPECT_TRUE(fs::exists(ws.work / shown / "root" / "x"));
        EXPECT_FALSE(fs::exists(ws.work / shown / "d"));
        EXPECT_FALSE(fs::exists(ws.work / "tree" / "f"));
        sys::removeTree((ws.work / "tree").string());
    } else {
        EXPECT_EQ(failure, "ok");
        EXPECT_FALSE(fs::exists(ws.work / "tree"));
    }
    EXPECT_EQ(standins::readFile(outside / "keep"), "keep");
    EXPECT_TRUE(fs::is_directory(outside / "sub"));
}

}  // namespace
