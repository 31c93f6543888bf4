// Keeping what makepkg built when installing it failed (makepkg's status
// 14, e.g. a sudo prompt that timed out): the package files go from the
// clone into the working directory before the clone is removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmd::rescue {

/// The file paths that `makepkg --packagelist` printed, one a line.
std::vector<std::string> packageFiles(std::string_view packagelist);

/// What rescueBuilt() did.
struct Rescued {
    /// The files now in the working directory, by name, in the order given.
    std::vector<std::string> moved;
    /// Built files that lie outside the clone (makepkg's PKGDEST) as given:
    /// they survive the clone's removal where they are.
    std::vector<std::string> elsewhere;
    /// One line per file that is in the clone still, with why; when there
    /// is one, the clone must be kept.
    std::vector<std::string> problems;
};

/// Moves those of `files` that lie directly in the directory `clone` (as
/// makepkg names them, absolute) into the working directory under the same
/// name, each with its detached signature FILE.sig where there is one.
/// Nothing that is already in the working directory is replaced: the move
/// is a link() and an unlink(), or rename() with RENAME_NOREPLACE where the
/// file system has no hard links, and a name that is taken stays in the
/// clone as a problem. Only regular files are moved. Files that do not
/// exist (listed, not built) are left out. Names in `problems` are quoted;
/// those in `moved` and `elsewhere` are kept as given.
Rescued rescueBuilt(const std::string& clone, const std::vector<std::string>& files);

}  // namespace cmd::rescue
