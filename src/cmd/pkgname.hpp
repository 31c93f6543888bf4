// What a package name must be before velk clones it, and where its clone
// lies. Shared by the target of `velk install` and the AUR dependencies it
// finds, so that a name read from a .SRCINFO passes the same checks as a
// typed one.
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

/// The absolute path of `name` in the working directory, or "" when the
/// working directory cannot be told.
std::string absoluteInCwd(const std::string& name);

}  // namespace cmd
