// The checks of a plan, all made before the first build: each reads the
// plan (and what the machine answered about it) and gives the first
// failure as one error line's text, after "error: ", naming the package,
// what is wrong and the next step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmd/plan.hpp"
#include "cmd/world.hpp"

namespace cmd::aurdeps::check {

/// Compares two versions as vercmp does.
using Compare = std::function<WorldReply<int>(const std::string&, const std::string&)>;

/// Every need meets the base it leads to: one of its packages has the
/// dependency's name, or provides it, at a version that meets its
/// constraint (a provide without a version meets none). A versioned need on
/// a package of a VCS base is met by name, with a line in `notes` (after
/// "note: "): its version is known only after the build.
std::optional<std::string> fit(const Plan& plan, const Compare& compare,
                               std::vector<std::string>& notes);

/// The build order: every base after those it needs, the typed ones in
/// their order; or the error for a cycle.
struct Order {
    std::vector<std::string> bases;
    std::optional<std::string> error;
};
Order order(const Plan& plan);

/// Every package to install is built for the machine's architecture or
/// "any".
std::optional<std::string> architecture(const Plan& plan);

/// Every PGP key (validpgpkeys) of the bases of the plan, each once.
std::vector<std::string> keys(const Plan& plan);

/// Of `missing` (keys the keyring lacks), the first base that needs any, with
/// the gpg command that adds them.
std::optional<std::string> keysPresent(const Plan& plan, const std::vector<std::string>& missing);

/// No package to install conflicts with another one to install.
std::optional<std::string> innerConflicts(const Plan& plan);

/// The names that the packages to install conflict with (without a
/// version: a versioned conflict is left to pacman), each once.
std::vector<std::string> conflicts(const Plan& plan);

/// No package to install as a dependency conflicts with an installed one
/// (`installed`: those of conflicts() installed as a package of that name),
/// else the error with the command that removes it. A typed package may:
/// it is built, and kept where pacman refuses it; one line for each in
/// `warnings` (after "warning: ").
std::optional<std::string> installedConflicts(const Plan& plan,
                                              const std::vector<std::string>& installed,
                                              std::vector<std::string>& warnings);

}  // namespace cmd::aurdeps::check
