// Resolution: from the names typed to the plan, a level of the dependency
// graph at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/output.hpp"
#include "cmd/plan.hpp"
#include "cmd/world.hpp"

namespace cmd::aurdeps {

/// Walks the graph from `typed`, printing the "cloning:" and "aur
/// dependencies:" lines: per level, its names cloned together; those whose
/// clone holds no PKGBUILD asked of the RPC at once (then their bases
/// cloned together); every dependency of the level's bases asked of pacman
/// at once; what only the AUR has is the next level. The plan, or nullopt
/// after one error line on `err`. Every clone made is added to `clones`, for
/// the caller to remove.
std::optional<Plan> resolve(const std::vector<std::string>& typed, World& world, cli::Output& out,
                            cli::Output& err, std::vector<std::string>& clones);

}  // namespace cmd::aurdeps
