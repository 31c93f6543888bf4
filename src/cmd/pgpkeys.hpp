// Which PGP keys a package's sources are signed with that the user's
// keyring lacks: makepkg would fail on them only when that package's turn
// comes, after the packages before it were built and installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sys/capture.hpp"

namespace cmd::pgpkeys {

/// The answer of missingKeys(), or why there is none.
struct Missing {
    std::vector<std::string> keys;  ///< as given, in the order given, each once
    std::optional<std::string> error;
};

/// Asks gpg which of `keys` (fingerprints, or key IDs, as a .SRCINFO's
/// validpgpkeys gives them) are not in the user's keyring, all in one
/// `gpg --batch --with-colons --list-keys -- KEY...` through `run` (one more
/// for each further MiB of keys). A key counts as there when a fingerprint
/// gpg lists ends with it, compared without spaces, case and a leading
/// "0x". Only keys of 8 to 64 hex digits are asked, in that form: one that
/// gpg cannot read would make it list none of the others, and such a key is
/// missing anyway. No keys, no gpg run. The error says that gpg could not
/// be run, and why; the keys themselves are kept as given (quote them to
/// print).
Missing missingKeys(const std::vector<std::string>& keys, const sys::SplitRunner& run);

}  // namespace cmd::pgpkeys
