// The builder: the bases of a checked plan built and installed in order.
#pragma once

#include <string>
#include <vector>

#include "cli/output.hpp"
#include "cmd/plan.hpp"
#include "cmd/world.hpp"

namespace cmd::aurdeps {

/// Builds the bases of `plan` in `order`, each after its
/// "building/installing: NAME" line: those typed by their own name with
/// makepkg -si, as ever; of the others the packages needed and the siblings
/// they need, what was typed explicitly and the rest as dependencies (one
/// installed already as a package of that name keeps its reason). Every
/// clone is checked before the first build. The first build that fails, or
/// a stop, ends it (with the lines that say what was kept); true when every
/// one was installed.
bool buildAll(const Plan& plan, const std::vector<std::string>& order, World& world,
              cli::Output& out, cli::Output& err);

}  // namespace cmd::aurdeps
