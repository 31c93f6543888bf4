// The AUR packages that a package needs: found through the .SRCINFO of each
// clone, cloned next to it, and built dependencies first. What the machine
// is asked (git, pacman, makepkg, the file system) goes through World, so
// that the order and the failure rules can be tested without any of it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.hpp"

namespace sys {
class InterruptGuard;
}

namespace cmd::aurdeps {

/// An answer of World, or the text of why there is none.
template <class T>
struct Answer {
    T value{};
    std::optional<std::string> error;
};

/// What resolution and building need from the machine. Package names given
/// here have passed packageNameProblem(). Every error text is complete for
/// the user after a "...: " prefix, and may run over several lines.
class World {
public:
    virtual ~World() = default;
    /// The machine's architecture as makepkg names it, e.g. "x86_64".
    virtual std::string architecture() = 0;
    /// Why `name` must not be cloned now, or nullopt: asked before its
    /// "cloning:" line, so that no such line is shown for a clone that is
    /// never tried. clone() refuses the same.
    virtual std::optional<std::string> cloneRefused(const std::string& name) = 0;
    /// Clones the AUR repository `name` into the working directory. Only a
    /// clone that succeeded may later be removed.
    virtual std::optional<std::string> clone(const std::string& name) = 0;
    /// The .SRCINFO of the clone `name`; nullopt in `value` when it has none.
    virtual Answer<std::optional<std::string>> readSrcinfo(const std::string& name) = 0;
    /// Of `deps` (pacman dependency strings), those that no installed
    /// package satisfies.
    virtual Answer<std::vector<std::string>> unsatisfied(const std::vector<std::string>& deps) = 0;
    /// Whether the sync repositories can satisfy `dep`.
    virtual Answer<bool> inRepositories(const std::string& dep) = 0;
    /// Builds and installs the clone `name` as a dependency, on the shared
    /// terminal; true when that succeeded.
    virtual bool build(const std::string& name) = 0;
    /// True once velk has been told to stop: no further build may start.
    virtual bool stopping() = 0;
    /// Removes the clone `name`; the failure's text, or nullopt.
    virtual std::optional<std::string> remove(const std::string& name) = 0;
};

/// The outcome of resolve().
struct Plan {
    bool ok = false;                  ///< false: an error was printed, build nothing
    std::vector<std::string> order;   ///< AUR dependencies, dependencies first
    std::vector<std::string> clones;  ///< the clones resolve() made, in clone order
};

/// Finds the AUR dependencies of `target`, whose clone is in the working
/// directory, and of theirs, and clones each once. A target without a
/// .SRCINFO has none. Prints, on `out`, "aur dependencies: NAME..." after a
/// package's cloning line for the AUR dependencies it brings in, then
/// "cloning: URL" before each of their clones. On `err`, one error line
/// (with the tool's captured output where one failed) naming the dependency
/// and the package that needs it, after which `ok` is false. `clones` lists
/// what was cloned either way.
Plan resolve(const std::string& target, World& world, cli::Output& out, cli::Output& err);

/// Builds plan.order with "building/installing: NAME" before each; stops at
/// the first build that fails, so nothing that needs it is built. True when
/// every one was built.
bool buildAll(const Plan& plan, World& world, cli::Output& out, cli::Output& err);

/// Removes plan.clones, each with "warning: failed to remove NAME: REASON"
/// on `err` when that fails.
void removeClones(const Plan& plan, World& world, cli::Output& err);

/// The World of the real machine: git, pacman and makepkg on PATH, run
/// without a shell, each outcome noted on `guard`.
std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard);

}  // namespace cmd::aurdeps
