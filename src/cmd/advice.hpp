// What velk tells the user beyond its stage lines: what the AUR says of a
// package before its PKGBUILD runs, close names for one found nowhere, what
// an install or removal left as orphans, and the next step after a stop.
// Every function but riskCheck() is pure and gives whole lines, each ending in a line break
// ("" when there is nothing to say), except where it says otherwise. Names
// from outside are shown as srcinfo::shown() shows them; a command for the
// user to paste is written with base::shellCommand().
#pragma once

#include <string>
#include <vector>

#include "cmd/rpc.hpp"
#include "sys/capture.hpp"

namespace cmd::advice {

/// A base first submitted less than this long ago (in seconds) is new.
inline constexpr long long kNewFor = 14LL * 24 * 60 * 60;

/// `time` (Unix time) as its UTC date, YYYY-MM-DD.
std::string utcDate(long long time);

/// One line per base of `bases` (in that order, each once) whose record in
/// `records` (an info answer; a base's record is that of any of its
/// packages) has no maintainer, is flagged out of date, or was first
/// submitted within kNewFor before `now`:
///   warning: BASE: no maintainer, flagged out of date on DATE, first
///   submitted on DATE; read its files before it is built: URL
/// with only the reasons that hold, and URL the base's rpc::filesUrl(). A
/// base without a record gets no line.
std::string riskWarnings(const std::string& baseUrl, const std::vector<std::string>& bases,
                         const std::vector<rpc::Package>& records, long long now);

/// The one line when the AUR could not be asked about the bases (`error`
/// is rpc::info()'s), after which the install goes on.
std::string riskUnknown(const std::string& error);

/// Asks the AUR about the base of each of `clones` (rpc::info() of one
/// package name per base, its first, or the base's own name where none is
/// given: as few requests as the URL length allows) and gives
/// riskWarnings() for the answer, or riskUnknown() when it cannot be asked.
/// The one function here that runs anything.
std::string riskCheck(const std::string& baseUrl, const std::vector<rpc::Clone>& clones,
                      long long now, const sys::SplitRunner& run);

/// The block that follows "NAME: not found in the aur" in the same error:
/// an empty line, "did you mean this?" and each name on a line of its own
/// after a tab; no line break at its end, "" for no names.
std::string didYouMean(const std::vector<std::string>& names);

/// The packages of `after` that are not in `before` (pacman -Qdtq of both
/// sides of an install or a removal), in the order of `after`.
std::vector<std::string> newOrphans(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after);

/// The line that names the new orphans, "" when there are none:
///   new orphans: a b; to remove them: sudo pacman -Rns -- a b
/// ("new orphan: a; to remove it: ..." for one).
std::string orphansLine(const std::vector<std::string>& before,
                        const std::vector<std::string>& after);

/// The clone `clone` kept because of `problem` (rescue::Rescued::problems),
/// and what to do about it before the next install that clones it:
///   warning: kept the clone NAME: PROBLEM; move what you need out of it,
///   then remove it before the next install: rm -rf -- NAME
std::string keptClone(const std::string& clone, const std::string& problem);

/// How many providers providerChoice() names at most.
inline constexpr size_t kMaxChoices = 3;

/// The block that follows rpc::pickProvider()'s error for several
/// providers: an empty line, "install one of them first:" and
/// "velk install NAME" for each of `providers` (the first kMaxChoices, then
/// "(and N more)"), each on a line of its own after a tab; no line break at
/// its end, "" for none.
std::string providerChoice(const std::vector<std::string>& providers);

/// When sudo cannot ask for a password (no terminal): what to run on one.
///   error: sudo cannot ask for a password without a terminal; run this on
///   a terminal: COMMAND
std::string sudoNeedsTerminal(const std::vector<std::string>& command);

/// After a build failed midway: the packages installed before it, which
/// stay installed, "" for none.
///   warning: installed before the failure: a b; to remove them:
///   sudo pacman -Rns -- a b
/// ("to remove it" for one).
std::string installedBeforeFailure(const std::vector<std::string>& installed);

}  // namespace cmd::advice
