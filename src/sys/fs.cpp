#include "sys/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/os_texts.hpp"

namespace sys {

namespace {

// Directories kept open at once while descending; deeper than that, the
// outermost open one is closed and found again through ".." on the way up.
constexpr size_t kOpenLevels = 16;

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Entry {
    std::string name;
    bool isDir;
};

// A directory being emptied: its entries are read first and removed
// afterwards, as removing while reading may make readdir skip entries.
struct Level {
    std::string name;      // in the parent; for the top, the path as given
    size_t parentPathLen;  // the length of the shown path without this name
    int fd;                // -1 while closed to keep the count bounded
    dev_t dev;
    ino_t ino;
    std::vector<Entry> entries;
    size_t next = 0;
};

// Gives the owner read, write and search rights on a directory that the
// user owns but cannot list or empty (makepkg leaves pkg/ like that).
bool grantOwner(int parent, const char* name) {
    struct stat st {};
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    if ((st.st_mode & S_IRWXU) == S_IRWXU) return false;
    // AT_SYMLINK_NOFOLLOW: a name swapped for a link in the meantime is
    // refused, not followed.
    return fchmodat(parent, name, (st.st_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
}

int openDirectory(int parent, const char* name) {
    int fd = openat(parent, name, kDirFlags);
    if (fd < 0 && errno == EACCES && grantOwner(parent, name)) fd = openat(parent, name, kDirFlags);
    return fd;
}

// Removes a tree one directory descriptor at a time, never following a
// symbolic link: every name is opened or unlinked relative to the
// descriptor of the directory that holds it, and directories are opened with
// O_NOFOLLOW. The walk is a loop over `levels`, the directories from the top
// down to the one being emptied; `path` is the shown path of the deepest.
class Remover {
public:
    std::optional<std::string> first;

    /// When set, the top must be this directory, or nothing is removed.
    const DirectoryId* expected = nullptr;

    void run(const std::string& top, bool isDir) {
        path_ = top;
        if (!isDir) {
            if (unlinkat(AT_FDCWD, top.c_str(), 0) == 0) return;
            if (errno != EISDIR) return fail("unlinkat", errno);
        }
        if (!enter(AT_FDCWD, top, 0)) return;
        while (!levels_.empty()) {
            Level& cur = levels_.back();
            if (cur.next == cur.entries.size()) {
                leave();
                continue;
            }
            const Entry e = std::move(cur.entries[cur.next++]);
            const int parent = cur.fd;
            const size_t len = path_.size();
            path_ += '/';
            path_ += e.name;
            if (e.isDir || !removeFile(parent, e.name.c_str())) {
                if (enter(parent, e.name, len)) continue;
            }
            path_.resize(len);
        }
    }

private:
    void fail(const char* op, int err) {
        if (err == ENOENT) return;  // gone already: that is what we want
        if (!first) first = std::string(op) + " " + path_ + ": " + base::errnoText(err);
    }

    // Unlinks a non-directory; false when it turned out to be a directory.
    bool removeFile(int parent, const char* name) {
        if (unlinkat(parent, name, 0) == 0) return true;
        if (errno == EISDIR) return false;
        fail("unlinkat", errno);
        return true;
    }

    // Opens and lists the directory `name` in `parent` and makes it the
    // deepest level. Returns false when it is done with `name` instead: it
    // was swapped for something else since it was listed (a link or a file
    // goes as it is, without being followed), or it cannot be opened.
    bool enter(int parent, const std::string& name, size_t parentPathLen) {
        const int fd = openDirectory(parent, name.c_str());
        if (fd < 0) {
            const bool ownTop = levels_.empty() && expected != nullptr;
            if (ownTop && (errno == ENOTDIR || errno == ELOOP)) {
                if (!first) first = "openat " + path_ + ": not the directory velk made";
            } else if (errno != ENOTDIR && errno != ELOOP) {
                fail("openat", errno);
            } else if (unlinkat(parent, name.c_str(), 0) != 0) {
                fail("unlinkat", errno);
            }
            return false;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            fail("fstat", errno);
            close(fd);
            return false;
        }
        if (levels_.empty() && expected != nullptr &&
            !(DirectoryId{st.st_dev, st.st_ino} == *expected)) {
            if (!first) first = "openat " + path_ + ": not the directory velk made";
            close(fd);
            return false;
        }
        // Listing works on r-x, but emptying it also needs the write bit.
        if (st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
            fchmod(fd, (st.st_mode | S_IRWXU) & 07777);
        levels_.push_back({name, parentPathLen, fd, st.st_dev, st.st_ino, list(fd), 0});
        if (levels_.size() - firstOpen_ > kOpenLevels) {
            close(levels_[firstOpen_].fd);
            levels_[firstOpen_++].fd = -1;
        }
        return true;
    }

    std::vector<Entry> list(int fd) {
        std::vector<Entry> entries;
        const int listFd = dup(fd);
        DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
        if (dir == nullptr) {
            fail("fdopendir", errno);
            if (listFd >= 0) close(listFd);
            return entries;
        }
        for (;;) {
            errno = 0;
            dirent* d = readdir(dir);
            if (d == nullptr) {
                if (errno != 0) fail("readdir", errno);
                break;
            }
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
            bool isDir = d->d_type == DT_DIR;
            if (d->d_type == DT_UNKNOWN) {
                struct stat est {};
                isDir =
                    fstatat(fd, d->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(est.st_mode);
            }
            entries.push_back({d->d_name, isDir});
        }
        closedir(dir);
        return entries;
    }

    // The deepest level is empty (or as empty as it gets): remove it from
    // its parent, reopening the parent through ".." when it was closed.
    void leave() {
        Level& cur = levels_.back();
        const int parentFd = levels_.size() == 1 ? AT_FDCWD : reopenParent();
        if (parentFd == -1) return abandon();
        close(cur.fd);
        if (unlinkat(parentFd, cur.name.c_str(), AT_REMOVEDIR) != 0) fail("unlinkat", errno);
        path_.resize(cur.parentPathLen);
        levels_.pop_back();
        if (firstOpen_ > levels_.size()) firstOpen_ = levels_.size();
    }

    // The parent's descriptor, opened again through ".." if it was closed
    // and checked to be the same directory; -1 when it is not.
    int reopenParent() {
        Level& parent = levels_[levels_.size() - 2];
        if (parent.fd >= 0) return parent.fd;
        const int fd = openat(levels_.back().fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != parent.dev || st.st_ino != parent.ino) {
            if (!first) {
                first = "openat " + path_ + "/..: " +
                        (fd < 0 ? base::errnoText(errno) : "directory moved during removal");
            }
            if (fd >= 0) close(fd);
            return -1;
        }
        parent.fd = fd;
        firstOpen_ = levels_.size() - 2;
        return fd;
    }

    // The way back up is lost: leave the rest as it is.
    void abandon() {
        for (auto& l : levels_)
            if (l.fd >= 0) close(l.fd);
        levels_.clear();
    }

    std::vector<Level> levels_;
    size_t firstOpen_ = 0;  // levels_[firstOpen_..] are open, the others closed
    std::string path_;
};

}  // namespace

std::optional<std::string> removeTree(const std::string& path) {
    struct stat st {};
    if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "fstatat " + path + ": " + base::errnoText(errno);
    }
    Remover r;
    r.run(path, S_ISDIR(st.st_mode));
    return r.first;
}

std::optional<std::string> removeOwnTree(const std::string& name, const DirectoryId& expected) {
    Remover r;
    r.expected = &expected;
    r.run(name, true);
    return r.first;
}

Existing whatExists(const std::string& name) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) return errno == ENOENT ? Existing::Nothing : Existing::Other;
    if (S_ISLNK(st.st_mode)) return Existing::Link;
    if (!S_ISDIR(st.st_mode)) return Existing::Other;
    const int fd = open(name.c_str(), kDirFlags);
    if (fd < 0) return errno == ELOOP ? Existing::Link : Existing::Other;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return Existing::Other;
    }
    Existing found = Existing::EmptyDirectory;
    errno = 0;
    while (dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
            found = Existing::Other;
            break;
        }
    }
    if (errno != 0) found = Existing::Other;  // unreadable: git cannot tell either
    closedir(dir);
    return found;
}

}  // namespace sys
