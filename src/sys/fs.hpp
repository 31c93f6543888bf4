// File-system removal with errors that say what failed where.
#pragma once

#include <optional>
#include <string>

#include "sys/own_dir.hpp"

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
///   denied", where the path is `path` joined with the entry names below it;
/// - any depth works: the walk is a loop, not a recursion, holds a bounded
///   number of descriptors (climbing back up through "..", checked to be the
///   directory it came from) and needs memory in proportion to the longest
///   path and the names of the directories along it. A directory moved away
///   while it is being emptied ends the walk there with "openat <path>/..:
///   directory moved during removal".
std::optional<std::string> removeTree(const std::string& path);

/// removeTree() of the directory `name`, but only while it is the directory
/// `expected`: the top is opened once, checked, and everything below it is
/// removed through that descriptor, so a name swapped for another directory
/// in between loses nothing of the other. Otherwise nothing goes and the
/// result is "openat NAME: not the directory velk made". Only the last step,
/// removing the emptied top by its name, can meet a swapped entry, and
/// rmdir removes nothing but an empty directory.
std::optional<std::string> removeOwnTree(const std::string& name, const DirectoryId& expected);

/// What is at `name` before something is created there.
enum class Existing {
    Nothing,         ///< no entry of that name
    Link,            ///< a symbolic link, whatever it points to (or not)
    EmptyDirectory,  ///< a directory without entries
    Other,           ///< anything else: a file, a directory with entries or that cannot be listed
};

/// Looks at `name` without following a link: lstat, and for a directory a
/// listing through a descriptor opened with O_NOFOLLOW, so that a name
/// swapped for a link in between is not looked through.
Existing whatExists(const std::string& name);

}  // namespace sys
