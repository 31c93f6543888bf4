// Keeping what makepkg built when installing it failed (makepkg's status
// 14, e.g. a sudo prompt that timed out): the package files go from the
// clone into the working directory before the clone is removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmd::rescue {

/// The package files that `makepkg --packagelist`, run in the clone
/// `clone`, printed one a line, as paths from the working directory: an
/// absolute one as it is, a relative one (a PKGDEST that the PKGBUILD sets)
/// below the clone. makepkg's messages ("==> ...") are left out.
std::vector<std::string> packageFiles(const std::string& clone, std::string_view packagelist);

/// What rescueBuilt() did.
struct Rescued {
    /// The files now in the working directory, by name, in the order given.
    std::vector<std::string> moved;
    /// Built files that lie outside the clone (makepkg's PKGDEST): they
    /// survive the clone's removal where they are. Named as given when that
    /// is an absolute path that does not lead through the clone, by their
    /// absolute path, links resolved, otherwise.
    std::vector<std::string> elsewhere;
    /// One line per file that is in the clone still, with why; when there
    /// is one, the clone must be kept.
    std::vector<std::string> problems;
};

/// Moves those of `files` that lie in the directory `clone` or anywhere
/// below it, links resolved (makepkg's PKGDEST may be inside the clone), into
/// the working directory under the same name, each with its detached
/// signature FILE.sig where there is one.
/// Nothing that is already in the working directory is replaced: the move
/// is a link() and an unlink(), or rename() with RENAME_NOREPLACE where the
/// file system has no hard links, and a name that is taken stays in the
/// clone as a problem. Only regular files are moved. Files that do not
/// exist (listed, not built) are left out. Names in `problems` are quoted;
/// those in `moved` and `elsewhere` are kept as given.
Rescued rescueBuilt(const std::string& clone, const std::vector<std::string>& files);

/// The command that installs the kept `files` (as Rescued names them, the
/// signatures left out), for the user to paste:
/// sudo pacman -U [--asdeps] FILE..., every word quoted for the shell.
std::string installCommand(const std::vector<std::string>& files, bool asDependency);

}  // namespace cmd::rescue
