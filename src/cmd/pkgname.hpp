// What a package name must be before velk clones it. Shared by the target of
// `velk install` and the AUR dependencies it finds, so that a name read from
// a .SRCINFO passes the same checks as a typed one.
#pragma once

#include <optional>
#include <string>

namespace cmd {

/// Every AUR package is a git repository at this base URL followed by the
/// package name.
inline constexpr const char* kAurBase = "https://aur.archlinux.org/";

/// Why `name` cannot be cloned and built in, as the end of "invalid package
/// name ...: <reason>", or nullopt when it can. A name must be one path
/// component, and one that git clones under that very name.
std::optional<std::string> packageNameProblem(const std::string& name);

/// Why git must not be let clone `name` in the working directory, as the end
/// of "cannot clone into ...: <reason>", or nullopt when it may. An empty
/// directory or a symbolic link of that name would let git clone into it or
/// through it: velk would then build in and remove what was there before, or
/// build outside the working directory and remove only the link. A file or
/// a directory with entries make git refuse by itself. The look is taken
/// just before git starts; whoever can swap the entry in between can change
/// the working directory in any way anyway.
std::optional<std::string> cloneBlocked(const std::string& name);

/// Whether what stands under `name` after a failed clone is git's own and
/// goes: nothing of that name was there before git ran (`fresh`), and it
/// holds a repository. git removes what it made when a clone fails, except a
/// clone whose checkout failed or was interrupted ("Clone succeeded, but
/// checkout failed"), which it keeps.
bool leftByGit(const std::string& name, bool fresh);

}  // namespace cmd
