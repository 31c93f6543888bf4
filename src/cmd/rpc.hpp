// The AUR's RPC interface: where it is, what velk asks it, and what its
// answers say. Requests go through curl as a child process (see fetch());
// the answers are read with a JSON library inside rpc.cpp only, so that
// nothing of it reaches the start-up of a completion request.
//
// Texts from an answer are kept as the AUR sent them: names, bases,
// versions and dependency strings may hold any bytes but invalid UTF-8, and
// a caller that prints one quotes it (base::quote). Error texts, by
// contrast, are ready to print: what they show of an answer or of a URL is
// quoted already.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/stall.hpp"
#include "sys/capture.hpp"

namespace cmd::rpc {

/// A value, or the text of why there is none (complete for the user after
/// a "...: " prefix).
template <class T>
struct Result {
    T value{};
    std::optional<std::string> error;
};

/// The AUR's address when VELK_AUR_URL is unset or empty.
inline constexpr const char* kDefaultBase = "https://aur.archlinux.org";

/// The base URL of the AUR's git repositories and of its RPC interface,
/// from the value of VELK_AUR_URL (nullptr when unset): an http:// or
/// https:// URL with a host, given without trailing slashes (any are
/// dropped), with no query, fragment, white space or control character.
/// The scheme is returned in lower case.
Result<std::string> aurBase(const char* env);

/// The clone URL of package base `base`: "BASE_URL/BASE".
std::string cloneUrl(const std::string& baseUrl, const std::string& base);

/// `url` as velk prints it: without the user name and password of its
/// authority ("https://u:p@host/x" gives "https://host/x"), so that
/// credentials in VELK_AUR_URL never show. Anything else is kept.
std::string shownUrl(std::string_view url);

/// The info requests for `names` (exact package names, not bases): each
/// "BASE_URL/rpc/v5/info?arg[]=A&arg[]=B..." with the names
/// percent-encoded, as many per URL as keep it under kMaxUrl bytes, in the
/// order given, each name once. A name too long for that gets a URL of its
/// own. No names, no URL.
std::vector<std::string> infoUrls(const std::string& baseUrl,
                                  const std::vector<std::string>& names);

/// The request for the packages that provide `name`:
/// "BASE_URL/rpc/v5/search/NAME?by=provides", the name percent-encoded.
std::string providesUrl(const std::string& baseUrl, const std::string& name);

/// The search for packages whose name holds `word`:
/// "BASE_URL/rpc/v5/search/WORD?by=name", the word percent-encoded.
std::string nameSearchUrl(const std::string& baseUrl, const std::string& word);

/// The page where the files of package base `base` (its PKGBUILD, its
/// install script) can be read before they run:
/// "BASE_URL/cgit/aur.git/tree/?h=BASE", the base percent-encoded ("+" is a
/// space in a query).
std::string filesUrl(const std::string& baseUrl, const std::string& base);

/// How long an info URL may be; the AUR's own limit is near 4,000 bytes.
inline constexpr size_t kMaxUrl = 4000;

/// One package of a search answer. `name` and `base` are valid package
/// names (packageNameProblem).
struct Found {
    std::string name;
    std::string base;
    std::string version;  ///< [epoch:]pkgver-pkgrel
};

/// One package of an info answer. The arrays left out of the answer are
/// empty.
struct Package : Found {
    std::vector<std::string> provides, depends, makeDepends, checkDepends;
    /// "Maintainer" is null: the base has no maintainer. An answer without
    /// the field says nothing of it (false).
    bool orphaned = false;
    /// "OutOfDate": when the base was flagged out of date (Unix time), if
    /// it is. Absent and null alike give nullopt.
    std::optional<long long> outOfDate;
    /// "FirstSubmitted": when the base was first submitted (Unix time),
    /// where the answer says.
    std::optional<long long> firstSubmitted;
};

/// Reads an info answer. A malformed answer (not JSON, nested deeper than
/// an answer is, a field of the wrong type, a name that is not a valid
/// package name), or an answer of type "error", gives an error and no
/// package. Never throws.
Result<std::vector<Package>> readInfo(std::string_view answer);

/// Reads a search answer, with the same rules.
Result<std::vector<Found>> readSearch(std::string_view answer);

/// The most of an answer velk reads; a longer one is an error, never cut.
inline constexpr size_t kMaxAnswer = 8 * 1024 * 1024;

/// How long a whole request may take, in seconds, however it goes.
inline constexpr int kRequestSeconds = 60;

/// curl's arguments for `url`: no configuration file of the user's (-q,
/// first), failing on HTTP errors, silent but for its error message, only
/// the URL's own scheme allowed, given up when connecting takes longer than
/// `stallSeconds` or the transfer stays below stall::kLowSpeed for that
/// long, and after kRequestSeconds in any case, no URL globbing (the
/// brackets of "arg[]" are literal), the URL after "--".
std::vector<std::string> curlArgs(const std::string& url, int stallSeconds = stall::kSeconds);

/// GETs `url` with curl through `run` and returns the answer. Errors, in
/// one line: curl "URL" failed: REASON (curl's own message where it gave
/// one, e.g. that it is not on PATH, could not connect or that the transfer
/// was too slow), or that the answer was larger than kMaxAnswer; the URL as
/// shownUrl() gives it.
Result<std::string> fetch(const std::string& url, const sys::SplitRunner& run,
                          int stallSeconds = stall::kSeconds);

/// Asks for every one of `names` (several per request) and returns the
/// packages found, in the answers' order; names the AUR does not know are
/// simply not among them. The first failing request ends it with its error:
/// fetch()'s, or the reader's after the quoted URL ("URL": malformed
/// answer: ..., "URL": the aur answered with an error: "TEXT").
Result<std::vector<Package>> info(const std::string& baseUrl, const std::vector<std::string>& names,
                                  const sys::SplitRunner& run);

/// Asks which packages provide `name`, with the errors of info().
Result<std::vector<Found>> providers(const std::string& baseUrl, const std::string& name,
                                     const sys::SplitRunner& run);

/// The words to search names by for close names of `name`, in the order to
/// ask them: the name itself (it may lack a suffix, "yay" for "yay-bin"),
/// then, for a name of at least four bytes, its two halves, since a single
/// typo leaves one of them whole. Each word has at least two bytes, the
/// RPC's least.
std::vector<std::string> similarWords(const std::string& name);

/// Of `candidates`, the names close to `name`, at most `limit`, closest
/// first: those at most two edits away (single bytes inserted, deleted or
/// replaced, both lower-cased) or that begin with `name`, ordered by that
/// distance, then those that begin with `name` first, then by name. `name`
/// itself and repeats are left out.
std::vector<std::string> closeNames(const std::string& name,
                                    const std::vector<std::string>& candidates, size_t limit = 3);

/// Names the AUR has that are close to `name`, as closeNames() gives them:
/// the name searches of similarWords() one after another, until one brings
/// a close name. A search that fails is passed over
/// (the RPC refuses one with too many results); the error of the first is
/// kept in `error` when none brought anything.
Result<std::vector<std::string>> similarNames(const std::string& baseUrl, const std::string& name,
                                              const sys::SplitRunner& run);

/// What one clone brings: the base and those of `names` it builds, in the
/// order they were asked for.
struct Clone {
    std::string base;
    std::vector<std::string> packages;
};

/// What to clone for `names`, from an info answer about them.
struct ClonePlan {
    std::vector<Clone> clones;         ///< one per base, in the order first needed
    std::vector<std::string> unknown;  ///< names no package of the answer has
};

/// Groups `names` by the base of the package of that name in `packages`:
/// several names of one base make one clone.
ClonePlan planClones(const std::vector<std::string>& names, const std::vector<Package>& packages);

/// The names of `found`, sorted, each once.
std::vector<std::string> sortedNames(const std::vector<Found>& found);

/// The provider of `name` to take from a provides search: the only one, or
/// none (nullopt) when there is none. Several give an error that lists
/// them, as sortedNames() orders them, the first few only (base::shortList):
/// several aur packages provide "NAME": "a", "b", ... and N more
Result<std::optional<Found>> pickProvider(const std::string& name, const std::vector<Found>& found);

}  // namespace cmd::rpc
