// What velk asks pacman about dependencies, a whole batch per call: which
// ones no installed package satisfies (-T), which of those the sync
// repositories cannot satisfy either (-Sp), and which installed packages are
// the dependency itself rather than a provider of it (-Qq). pacman's start
// (reading the sync databases) costs far more than the answer for one more
// name, so each question is asked once for many names.
//
// How an install asks: per level of the dependency graph (the packages
// whose .SRCINFOs have just been read)
//   1. unsatisfied() with every dependency string of the level, each once;
//   2. notInRepositories() with what step 1 returned: those are the AUR's,
//      the rest makepkg -s installs from the repositories;
// and once the plan is whole, installedAsThemselves() with the names the
// plan's packages conflict with, and with every dependency to build, to tell
// which are rebuilt over the installed package of that very name (no
// --asdeps) and which are new (--asdeps).
// Any error ends the action: it is never read as an answer. Every answer is
// the one that one call per name would give.
//
// Every dependency string or name is passed to pacman as one argument after
// "--". Error texts are complete for the user after a "...: " prefix:
// "pacman -Sp failed: REASON" and, on the next lines, what pacman wrote on
// its standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/process.hpp"

namespace sys {
class InterruptGuard;
}

namespace cmd::pacman {

/// A value, or the text of why there is none.
template <class T>
struct Reply {
    T value{};
    std::optional<std::string> error;
};

/// Runs one pacman call (`child.program` is "pacman"; the runner captures
/// standard output and standard error apart): the seam for the tests.
using Runner = std::function<sys::Split(const sys::Child& child)>;

/// At most this much of pacman's standard output is read, and of its
/// standard error (which lists the targets it did not find): an answer that
/// was cut is an error. pacman runs in "/", which holds no clone: it tells of
/// each target that names a file in its working directory.
inline constexpr size_t kMaxAnswer = 1 << 20;

/// The runner of the real machine: sys::run() with the output split. pacman
/// catches SIGINT and SIGHUP to unlock its database and then exits with
/// status 128 + the signal: that is reported as the signal, and an
/// interruption is noted on `guard`, so that velk stops as for any other
/// tool.
Runner systemRunner(sys::InterruptGuard& guard);

/// `child` as systemRunner() runs it, its output split into `into`: for a
/// caller that runs it with others at once (sys::runAll).
sys::Child splitChild(const sys::Child& child, sys::Split& into);

/// How pacman ended, `o`, as systemRunner() tells it: 128 + SIGINT or
/// SIGHUP is the signal, an interruption noted on `guard`.
void ended(sys::Outcome& o, sys::InterruptGuard& guard);

/// Of `deps` (dependency strings), those that no installed package
/// satisfies, in the order given: one `pacman -T -- DEP...` (status 127 and
/// the unsatisfied ones on standard output, 0 when there are none). With no
/// pacman on PATH nothing is reported unsatisfied: makepkg then tells what
/// is missing. No dependencies, no call.
Reply<std::vector<std::string>> unsatisfied(const std::vector<std::string>& deps,
                                            const Runner& run);

/// Of `deps`, those that the sync repositories cannot satisfy, in the order
/// given. One `pacman -Sp --print-format %n --noconfirm -- DEP...` under
/// LC_ALL=C: when it fails only with "error: target not found: DEP" lines,
/// those are not in the repositories and the call is made once more without
/// them. When a call fails for any other reason, each remaining dependency
/// is asked alone, and one that fails alone for another reason than "target
/// not found" (no repositories configured, a damaged database) is an error.
Reply<std::vector<std::string>> notInRepositories(const std::vector<std::string>& deps,
                                                  const Runner& run);

/// Of `names` (package names), those installed as a package of that very
/// name, in the order given: one `pacman -Qq -- NAME...` under LC_ALL=C.
/// pacman answers a name with the installed package that provides it, when
/// none has the name itself; such a name is not in the answer.
Reply<std::vector<std::string>> installedAsThemselves(const std::vector<std::string>& names,
                                                      const Runner& run);

/// The orphans: packages installed as dependencies that no installed
/// package needs, in pacman's order. One `pacman -Qdtq` under LC_ALL=C;
/// status 1 with nothing written means there are none.
Reply<std::vector<std::string>> orphans(const Runner& run);

}  // namespace cmd::pacman
