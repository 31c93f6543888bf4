#include "sys/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/texts.hpp"
#include "sys/process.hpp"

namespace sys {

namespace {

// Removes a tree below one directory descriptor at a time, never following
// a symbolic link: every name is opened or unlinked relative to the
// descriptor of the directory that holds it, and directories are opened with
// O_NOFOLLOW. Each level keeps one descriptor open while it works.
class Remover {
public:
    std::optional<std::string> first;

    void fail(const char* op, const std::string& path, int err) {
        if (err == ENOENT) return;  // gone already: that is what we want
        if (!first) first = std::string(op) + " " + path + ": " + base::errnoText(err);
    }

    // Removes `name` (shown as `path`) inside the directory `parent`.
    void removeEntry(int parent, const char* name, const std::string& path, bool isDir) {
        if (!isDir) {
            if (unlinkat(parent, name, 0) == 0) return;
            if (errno != EISDIR) {
                fail("unlinkat", path, errno);
                return;
            }
        }
        if (!emptyDirectory(parent, name, path)) {
            // Swapped for something else since it was listed: a link or a
            // file goes as it is, without being followed.
            if (unlinkat(parent, name, 0) != 0) fail("unlinkat", path, errno);
            return;
        }
        if (unlinkat(parent, name, AT_REMOVEDIR) != 0) fail("unlinkat", path, errno);
    }

private:
    // Gives the owner read, write and search rights on a directory that the
    // user owns but cannot list or empty (makepkg leaves pkg/ like that).
    static bool grantOwner(int parent, const char* name) {
        struct stat st {};
        if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
        if ((st.st_mode & S_IRWXU) == S_IRWXU) return false;
        // AT_SYMLINK_NOFOLLOW: a name swapped for a link in the meantime is
        // refused, not followed.
        return fchmodat(parent, name, (st.st_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
    }

    int openDirectory(int parent, const char* name) {
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = openat(parent, name, flags);
        if (fd < 0 && errno == EACCES && grantOwner(parent, name)) fd = openat(parent, name, flags);
        return fd;
    }

    // Removes everything inside the directory `name`. Returns false, having
    // done nothing, when `name` is not a directory (or is a link to one).
    bool emptyDirectory(int parent, const char* name, const std::string& path) {
        int fd = openDirectory(parent, name);
        if (fd < 0) {
            if (errno == ENOTDIR || errno == ELOOP) return false;
            fail("openat", path, errno);
            return true;
        }
        // Listing works on r-x, but emptying it also needs the write bit.
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
            fchmod(fd, (st.st_mode | S_IRWXU) & 07777);

        // The names are read first and removed afterwards: removing while
        // reading may make readdir skip entries.
        struct Entry {
            std::string name;
            bool isDir;
        };
        std::vector<Entry> entries;
        int listFd = dup(fd);
        DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
        if (dir == nullptr) {
            fail("fdopendir", path, errno);
            if (listFd >= 0) close(listFd);
            close(fd);
            return true;
        }
        for (;;) {
            errno = 0;
            dirent* d = readdir(dir);
            if (d == nullptr) {
                if (errno != 0) fail("readdir", path, errno);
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

        for (const auto& e : entries) removeEntry(fd, e.name.c_str(), path + "/" + e.name, e.isDir);
        close(fd);
        return true;
    }
};

}  // namespace

std::optional<std::string> removeTree(const std::string& path) {
    struct stat st {};
    if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "fstatat " + path + ": " + base::errnoText(errno);
    }
    Remover r;
    r.removeEntry(AT_FDCWD, path.c_str(), path, S_ISDIR(st.st_mode));
    return r.first;
}

}  // namespace sys
