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
/// dependencies:" lines. The names typed are cloned together (those whose
/// clone holds no PKGBUILD asked of the RPC, then their bases cloned).
/// Below them, per level: every dependency asked of pacman and every name
/// of the RPC, together (right below the names typed, the RPC only for what
/// pacman leaves to the AUR); the bases that the RPC's records name start
/// to clone in the background, and their records' dependencies are the
/// next level. Once no record names more, the clones are read: what a
/// .SRCINFO adds to its record is resolved in further levels, what it lacks
/// is dropped. Where the RPC cannot be asked (said once) or does not know a
/// name, the name is cloned and read at once, as for the names typed. The
/// plan, or nullopt after one error line on `err`. Every clone made is added
/// to `clones`, for the caller to remove.
std::optional<Plan> resolve(const std::vector<std::string>& typed, World& world, cli::Output& out,
                            cli::Output& err, std::vector<std::string>& clones);

}  // namespace cmd::aurdeps
