// File-system removal with errors that say what failed where.
#pragma once

#include <optional>
#include <string>

namespace sys {

/// Removes `path` and everything below it, like `rm -rf`:
/// - a path that does not exist counts as removed (returns nullopt);
/// - symbolic links are removed, never followed, so nothing outside the
///   tree is touched; if `path` itself is a link only the link goes;
/// - directories that the user owns but cannot read, write or search (makepkg
///   leaves pkg/ as d--x--x--x after an interrupted build) are given u+rwx
///   first, then emptied;
/// - removal goes on past the first failure and reports the first one, as
///   "<operation> <path>: <reason>", e.g. "unlinkat foo/src/x: permission
///   denied", where the path is `path` joined with the entry names below it.
std::optional<std::string> removeTree(const std::string& path);

}  // namespace sys
