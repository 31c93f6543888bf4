// What a package name must be before velk clones it. Shared by the target of
// `velk install` and the AUR dependencies it finds, so that a name read from
// a .SRCINFO passes the same checks as a typed one.
#pragma once

#include <optional>
#include <string>

namespace cmd {

/// Why `name` cannot be cloned and built in, as the end of "invalid package
/// name ...: <reason>", or nullopt when it can. A name must be one path
/// component, and one that git clones under that very name.
std::optional<std::string> packageNameProblem(const std::string& name);

/// Why `name`, read from outside (an RPC answer, a .SRCINFO), is no name the
/// AUR can hold, or nullopt: the AUR's names are lower-case letters, digits
/// and `@._+-`, not starting with `-` or `.`. Such a name must pass before it
/// becomes a URL, a path or an argument. Typed names keep
/// packageNameProblem()'s rules.
std::optional<std::string> aurNameProblem(const std::string& name);

/// Why git must not be let clone `name` in the working directory, where
/// something of that name exists, as the end of "cannot clone into ...:
/// <reason>", or nullopt when git may try. An empty directory or a symbolic
/// link of that name would let git clone into it or through it. A file or a
/// directory with entries make git refuse by itself.
std::optional<std::string> cloneBlocked(const std::string& name);

}  // namespace cmd
