// The install pipeline: the package typed and the AUR packages it needs go
// through the same steps. Each is cloned into a directory velk makes for it,
// read through its .SRCINFO, checked to be what was asked for, and built,
// dependencies first and the typed package last. What the machine is asked
// (git, pacman, vercmp, makepkg, the file system) goes through World, so that
// the order and the failure rules can be tested without any of it.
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

/// What World tells, or the text of why it cannot tell.
template <class T>
struct WorldReply {
    T value{};
    std::optional<std::string> error;
};

/// How World::clone() went.
struct CloneOutcome {
    enum class Kind {
        Cloned,     ///< git succeeded and the directory is velk's own: it may be built in
        GitFailed,  ///< git failed; `text` is "git clone failed: REASON\nCAPTURED"
        Unusable,   ///< git succeeded, but the directory may not be built in nor
                    ///< removed; `text` is "cannot build in NAME: WHY"
    };
    Kind kind = Kind::Cloned;
    std::string text;
};

/// What the pipeline needs from the machine. Package names given here have
/// passed packageNameProblem(). Every error text is complete for the user
/// after a "...: " prefix, and may run over several lines.
class World {
public:
    virtual ~World() = default;
    /// The machine's architecture as makepkg names it, e.g. "x86_64".
    virtual std::string architecture() = 0;
    /// Makes the clone directory `name` for the clone to come, or tells why
    /// `name` must not be cloned now, as "cannot clone into NAME: WHY" or
    /// "interrupted". Asked before the "cloning:" line, so that no such line
    /// is shown for a clone that is never tried.
    virtual std::optional<std::string> prepareClone(const std::string& name) = 0;
    /// Clones the AUR repository `name` into the working directory, git's
    /// arguments being "clone" and the URL, and checks what it got.
    virtual CloneOutcome clone(const std::string& name) = 0;
    /// The .SRCINFO of the clone `name`; nullopt in `value` when it has none.
    virtual WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) = 0;
    /// Of `deps` (pacman dependency strings), those that no installed
    /// package satisfies.
    virtual WorldReply<std::vector<std::string>> unsatisfied(
        const std::vector<std::string>& deps) = 0;
    /// Whether the sync repositories can satisfy `dep`.
    virtual WorldReply<bool> inRepositories(const std::string& dep) = 0;
    /// Compares two versions as pacman does: below, equal or above 0 when
    /// `a` is older than, the same as or newer than `b`.
    virtual WorldReply<int> compareVersions(const std::string& a, const std::string& b) = 0;
    /// Why the clone `name` must not be built in, or nullopt; asked for
    /// every clone before the first build.
    virtual std::optional<std::string> buildRefused(const std::string& name) = 0;
    /// Builds and installs the clone `name`, on the shared terminal, as a
    /// dependency when `asDependency`; true when that succeeded.
    virtual bool build(const std::string& name, bool asDependency) = 0;
    /// True once velk has been told to stop: no further step may start.
    virtual bool stopping() = 0;
    /// Removes the clone `name` if this run made it; the failure's text, or
    /// nullopt (also when there was nothing of its own to remove).
    virtual std::optional<std::string> remove(const std::string& name) = 0;
};

/// Installs `target` (a name that passed packageNameProblem()), printing on
/// `out`:
///   cloning: URL                      before each clone, the target's first
///   aur dependencies: NAME...         after a package's cloning line, for the
///                                     AUR packages it brings in (depth first,
///                                     each once)
///   building/installing: NAME         before each build, dependencies first,
///                                     the target last
///   install successful                when every build succeeded
/// and on `err` the target's failed clone as "git clone failed: REASON\n
/// CAPTURED\n", or one error line ("error: ...") naming what failed, after
/// which nothing more is built. Every clone is removed at the end, each with
/// "warning: failed to remove NAME: REASON" when that fails.
void install(const std::string& target, World& world, cli::Output& out, cli::Output& err);

/// The World of the real machine: git, pacman, vercmp and makepkg on PATH,
/// run without a shell, each outcome noted on `guard`.
std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard);

}  // namespace cmd::aurdeps
