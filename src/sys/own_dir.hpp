// Directories that velk makes for itself and later works in: a clone is
// built only in a directory that is provably the one velk created, and only
// that one is ever removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace sys {

/// Which directory an entry is, whatever its name is later.
struct DirectoryId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const DirectoryId&) const = default;
};

/// The outcome of makeOwnDirectory(): the new directory's identity, or the
/// errno of the failed mkdir (EEXIST when something of that name exists).
struct Made {
    std::optional<DirectoryId> id;
    int error = 0;
};

/// Creates `name` in the working directory with one mkdir that fails when
/// anything of that name exists, so that "nothing was there before" is a fact.
/// Its mode is 0755 less the umask, and group and others never get write
/// permission, whatever the umask or a default ACL would give them.
Made makeOwnDirectory(const std::string& name);

/// A directory opened and checked for work in it. The descriptor stays on
/// the directory that was checked: a name swapped afterwards does not move
/// it, so a child started in it (Child::dirFd) and a file read
/// through it (readRegularFile) see the checked directory, not whatever the
/// name leads to by then.
class CheckedDirectory {
public:
    CheckedDirectory() = default;
    ~CheckedDirectory();
    CheckedDirectory(CheckedDirectory&& other) noexcept;
    CheckedDirectory& operator=(CheckedDirectory&& other) noexcept;
    CheckedDirectory(const CheckedDirectory&) = delete;
    CheckedDirectory& operator=(const CheckedDirectory&) = delete;

    /// Opens `name` in the working directory without following a link and
    /// checks it: a directory, owned by the effective user, that neither
    /// group nor others can write to, and, when `expected` is given, that
    /// very directory. On failure problem() says why, e.g. "it is a
    /// symbolic link", "it is owned by another user", "others can write to
    /// it", "it is not the directory velk made".
    static CheckedDirectory open(const std::string& name,
                                 const std::optional<DirectoryId>& expected);

    /// Checks again, through the descriptor, that the owner and the mode
    /// still are as open() required; the reason when not.
    std::optional<std::string> recheck() const;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const DirectoryId& id() const { return id_; }
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    DirectoryId id_;
    std::string problem_;
};

/// The result of readRegularFile().
struct FileRead {
    enum class Kind { Read, Missing, Failed };
    Kind kind = Kind::Missing;
    std::string text;   ///< for Read
    std::string error;  ///< for Failed, e.g. "not a regular file", "larger than 1 MiB"
};

/// Reads the regular file `name` in the directory open on `dirFd`, of at
/// most `limit` bytes. A link is not followed and a fifo not waited on.
FileRead readRegularFile(int dirFd, const std::string& name, std::size_t limit);

/// The machine's architecture as the kernel names it (uname -m), e.g.
/// "x86_64"; empty when it cannot be told.
std::string machineArchitecture();

}  // namespace sys
