// The install pipeline: the names typed and the AUR packages they need go
// through the same steps. Resolution (resolve.hpp) clones them a level of
// the dependency graph at a time and yields the plan (plan.hpp); the checks
// (check.hpp) read it before anything is built; the builder (build.hpp)
// builds it, dependencies first and the typed names last.
#pragma once

#include <string>
#include <vector>

#include "cli/output.hpp"
#include "cmd/world.hpp"

namespace cmd::aurdeps {

/// Installs `targets` (names that passed packageNameProblem(), in the order
/// typed) as one plan, printing on `out`:
///   cloning: URL                      before each clone
///   aur dependencies: NAME...         before the clones of each level of the
///                                     dependency graph, the AUR packages it
///                                     brings in, each once
///   building/installing: NAME         before each build, dependencies first,
///                                     the typed names last, in their order
///   install successful                when every build succeeded
/// and on `err` a typed name's failed clone as "git clone failed: REASON\n
/// CAPTURED\n", or one error line ("error: ...") naming what failed, after
/// which nothing more is built. Every check (fit, cycles, architecture, PGP
/// keys, conflicts) is made before the first build. Every clone is removed
/// at the end, each with "warning: failed to remove NAME: REASON" when that
/// fails. True exactly when "install successful" was printed.
///
/// The graph is walked a level at a time: the level's names cloned together
/// (cloneAll()), those whose clone holds no PKGBUILD asked of the RPC in one
/// aurInfo(), every dependency of the level asked of pacman in one
/// unsatisfied() and one notInRepositories(). A base named by the RPC is
/// cloned once however many of its packages are needed; only those and the
/// siblings they depend on are installed.
bool install(const std::vector<std::string>& targets, World& world, cli::Output& out,
             cli::Output& err);

}  // namespace cmd::aurdeps
