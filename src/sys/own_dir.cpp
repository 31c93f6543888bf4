#include "sys/own_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/os_texts.hpp"

namespace sys {

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// What the owner and the mode of a directory must be to work in it.
std::optional<std::string> ownerAndModeProblem(const struct stat& st) {
    if (st.st_uid != geteuid()) return "it is owned by another user";
    if ((st.st_mode & kOthersWrite) != 0) return "others can write to it";
    return std::nullopt;
}

std::string sizeText(std::size_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Made makeOwnDirectory(const std::string& name) {
    Made made;
    if (mkdir(name.c_str(), 0755) != 0) {
        made.error = errno;
        return made;
    }
    // Ours now: in a sticky directory such as /tmp nobody else may rename or
    // remove it, and nobody else may write into it. Where the working
    // directory lets others rename entries, the checks before each use catch
    // a swap.
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        made.error = errno;
        if (fd >= 0) close(fd);
        return made;
    }
    // A default ACL may have granted group write despite the mode asked for.
    if ((st.st_mode & kOthersWrite) != 0 && fchmod(fd, st.st_mode & 0755) != 0) {
        made.error = errno;
        close(fd);
        return made;
    }
    made.id = DirectoryId{st.st_dev, st.st_ino};
    close(fd);
    return made;
}

CheckedDirectory::~CheckedDirectory() {
    if (fd_ >= 0) close(fd_);
}

CheckedDirectory::CheckedDirectory(CheckedDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), id_(other.id_), problem_(std::move(other.problem_)) {}

CheckedDirectory& CheckedDirectory::operator=(CheckedDirectory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        id_ = other.id_;
        problem_ = std::move(other.problem_);
    }
    return *this;
}

CheckedDirectory CheckedDirectory::open(const std::string& name,
                                        const std::optional<DirectoryId>& expected) {
    CheckedDirectory d;
    // O_NOFOLLOW on the last component: a link of that name is refused, not
    // followed; what is checked below is the very directory the descriptor
    // is on.
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ELOOP || (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
            d.problem_ = "it is a symbolic link";
        else if (err == ENOTDIR)
            d.problem_ = "it is not a directory";
        else
            d.problem_ = base::errnoText(err);
        return d;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        d.problem_ = base::errnoText(errno);
        close(fd);
        return d;
    }
    const DirectoryId id{st.st_dev, st.st_ino};
    std::optional<std::string> problem = ownerAndModeProblem(st);
    if (!problem && expected && !(id == *expected)) problem = "it is not the directory velk made";
    if (problem) {
        d.problem_ = std::move(*problem);
        close(fd);
        return d;
    }
    d.fd_ = fd;
    d.id_ = id;
    return d;
}

std::optional<std::string> CheckedDirectory::recheck() const {
    if (fd_ < 0) return problem_;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return base::errnoText(errno);
    return ownerAndModeProblem(st);
}

FileRead readRegularFile(int dirFd, const std::string& name, std::size_t limit) {
    FileRead r;
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            r.kind = FileRead::Kind::Failed;
            r.error = base::errnoText(errno);
        }
        return r;
    }
    r.kind = FileRead::Kind::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        r.error = base::errnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        r.error = "larger than " + sizeText(limit);
    } else {
        // Read to the limit, not to the size seen: a file that grows in the
        // meantime is cut off rather than read without end.
        r.text.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == r.text.size()) {
                if (got > limit) break;
                r.text.resize(std::min(2 * got, limit + 1));
            }
            const ssize_t n = read(fd, r.text.data() + got, r.text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.error = base::errnoText(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (r.error.empty() && got > limit) r.error = "larger than " + sizeText(limit);
        if (r.error.empty()) {
            r.text.resize(got);
            r.kind = FileRead::Kind::Read;
        } else {
            r.text.clear();
        }
    }
    close(fd);
    return r;
}

std::string machineArchitecture() {
    utsname u{};
    return uname(&u) == 0 ? u.machine : "";
}

}  // namespace sys
