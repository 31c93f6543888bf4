// What the install pipeline asks of the machine (git, pacman, vercmp,
// makepkg, the RPC, gpg, the file system) goes through World, so that the
// order and the failure rules can be tested without any of it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/rpc.hpp"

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

/// A package of a split base that is to be installed, and whether as a
/// dependency (--asdeps). Its file is found by its name among what makepkg
/// --packagelist names after the build, whatever version pkgver() gave it.
struct Member {
    std::string name;
    bool asDependency = false;
};

/// How World::build() went.
struct BuildOutcome {
    enum class Kind {
        Installed,     ///< built and installed
        Failed,        ///< not built (makepkg's own messages tell why)
        NotInstalled,  ///< built, but installing it failed
    };
    Kind kind = Kind::Failed;
    /// NotInstalled: the package files kept, as `pacman -U` takes them from
    /// the working directory (by name when they were moved there from the
    /// clone, as makepkg gave them when they lie elsewhere).
    std::vector<std::string> files;
    /// NotInstalled: one line per built file left in the clone, with why
    /// (quoted already); the clone is then kept, so remove() leaves it.
    std::vector<std::string> problems;
    /// NotInstalled: it was the install step itself that failed (makepkg's
    /// status for a failed install, or sudo pacman -U), as when sudo cannot
    /// ask for a password.
    bool installFailed = false;
};

/// The answers to the three questions of a level of the graph.
struct LevelAnswers {
    /// Of the dependencies, those no installed package satisfies.
    WorldReply<std::vector<std::string>> unsatisfied;
    /// Of those asked (all, or the unsatisfied), those the sync
    /// repositories cannot satisfy.
    WorldReply<std::vector<std::string>> notInRepositories;
    /// The AUR's packages of the names (none: not asked).
    WorldReply<std::vector<rpc::Package>> info;
};

/// A clone started by startClones(), and how it went (nullopt: not tried).
struct Cloned {
    std::string name;
    std::optional<CloneOutcome> outcome;
};

/// What the pipeline needs from the machine. Package names given here have
/// passed packageNameProblem(). Every error text is complete for the user
/// after a "...: " prefix, and may run over several lines.
class World {
public:
    virtual ~World() = default;
    /// The machine's architecture as makepkg names it, e.g. "x86_64".
    virtual std::string architecture() = 0;
    /// The base URL of the AUR (no trailing slash): a clone's URL is this,
    /// "/" and the package base.
    virtual std::string aurUrl() = 0;
    /// Makes the clone directory `name` for the clone to come, or tells why
    /// `name` must not be cloned now, as "cannot clone into NAME: WHY" or
    /// "interrupted". Asked before the "cloning:" line, so that no such line
    /// is shown for a clone that is never tried.
    virtual std::optional<std::string> prepareClone(const std::string& name) = 0;
    /// Clones the AUR repository `name` into the working directory, git's
    /// arguments being "clone" and the URL, and checks what it got.
    virtual CloneOutcome clone(const std::string& name) = 0;
    /// clone() for each of `names` (all prepared), several at once, each
    /// outcome in the place of its name; once one has failed no further
    /// clone starts, and those not tried are nullopt. This one clones them
    /// one after another.
    virtual std::vector<std::optional<CloneOutcome>> cloneAll(
        const std::vector<std::string>& names);
    /// Starts clone() for each of `names` (all prepared) in the background:
    /// they run while the next askLevel() does, at most 8 at once, and
    /// finishClones() waits for them. This one only notes them.
    virtual void startClones(const std::vector<std::string>& names);
    /// Waits for every clone started and not yet reported, and tells how
    /// each went, in the order started; once one has failed no further
    /// clone starts. This one clones them now, through cloneAll().
    virtual std::vector<Cloned> finishClones();
    /// Asks, together: unsatisfied() of `deps`, notInRepositories() of them
    /// (those that an installed package satisfies may be asked too), and
    /// aurInfo() of `names` where there are any; clones started run
    /// meanwhile. This one asks them one after another.
    virtual LevelAnswers askLevel(const std::vector<std::string>& deps,
                                  const std::vector<std::string>& names);
    /// Whether the clone `name` holds a PKGBUILD: the AUR serves a name that
    /// is not a package base as an empty repository.
    virtual bool holdsPkgbuild(const std::string& name) = 0;
    /// The AUR's packages named like one of `names` (exact names, not
    /// bases); those it does not know are not among them.
    virtual WorldReply<std::vector<rpc::Package>> aurInfo(
        const std::vector<std::string>& names) = 0;
    /// The AUR packages that provide `name`.
    virtual WorldReply<std::vector<rpc::Found>> aurProviders(const std::string& name) = 0;
    /// Names the AUR has that are close to `name` (rpc::similarNames()).
    /// This one knows none.
    virtual WorldReply<std::vector<std::string>> aurSimilar(const std::string& name) {
        (void)name;
        return {};
    }
    /// The AUR's records of the packages `names` (an info request, as
    /// aurInfo()), asked before the first build for what the AUR says of
    /// each base. This one knows none.
    virtual WorldReply<std::vector<rpc::Package>> aurRecords(
        const std::vector<std::string>& names) {
        (void)names;
        return {};
    }
    /// The time now, as Unix time.
    virtual long long now();
    /// The orphans (pacman -Qdtq), in pacman's order. This one knows none.
    virtual WorldReply<std::vector<std::string>> orphans() { return {}; }
    /// Whether velk's standard input is a terminal, where sudo can ask for a
    /// password. This one says it is.
    virtual bool inputIsTerminal() { return true; }
    /// Of the PGP keys `keys`, those that the user's keyring lacks.
    virtual WorldReply<std::vector<std::string>> missingKeys(
        const std::vector<std::string>& keys) = 0;
    /// The .SRCINFO of the clone `name`; nullopt in `value` when it has none.
    virtual WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) = 0;
    /// Of `deps` (pacman dependency strings), those that no installed
    /// package satisfies.
    virtual WorldReply<std::vector<std::string>> unsatisfied(
        const std::vector<std::string>& deps) = 0;
    /// Of `deps`, those that the sync repositories cannot satisfy; a pacman
    /// failure for any other reason than "target not found" is an error.
    virtual WorldReply<std::vector<std::string>> notInRepositories(
        const std::vector<std::string>& deps) = 0;
    /// Of `names` (package names), those installed as a package of that very
    /// name, not only through another one that provides it.
    virtual WorldReply<std::vector<std::string>> installedAsThemselves(
        const std::vector<std::string>& names) = 0;
    /// Compares two versions as pacman does: below, equal or above 0 when
    /// `a` is older than, the same as or newer than `b`.
    virtual WorldReply<int> compareVersions(const std::string& a, const std::string& b) = 0;
    /// Why the clone `name` must not be built in, or nullopt; asked for
    /// every clone before the first build.
    virtual std::optional<std::string> buildRefused(const std::string& name) = 0;
    /// Builds and installs the clone `name`, on the shared terminal: every
    /// package it builds (makepkg -si), as a dependency (--asdeps) when
    /// `asDependency`; or, where `only` is not empty, just those packages,
    /// in one pacman -U, each with its own reason (the others are built but
    /// not installed). Built packages that could not be installed are kept
    /// (see BuildOutcome).
    virtual BuildOutcome build(const std::string& name, bool asDependency,
                               const std::vector<Member>& only) = 0;
    /// True once velk has been told to stop: no further step may start.
    virtual bool stopping() = 0;
    /// Removes the clone `name` if this run made it; the failure's text, or
    /// nullopt (also when there was nothing of its own to remove).
    virtual std::optional<std::string> remove(const std::string& name) = 0;

private:
    std::vector<std::string> started_;  // by startClones(), for finishClones()
};

/// The World of the real machine: git, pacman, vercmp and makepkg on PATH,
/// run without a shell, each outcome noted on `guard`.
/// `aurUrl` is the AUR's base URL (rpc::aurBase()).
std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard,
                                   const std::string& aurUrl = rpc::kDefaultBase);

}  // namespace cmd::aurdeps
