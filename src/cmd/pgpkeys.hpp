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

/// The validpgpkeys of one package.
struct PackageKeys {
    std::string package;
    std::vector<std::string> keys;
};

/// How many missing keys of one package are named, each with its command.
inline constexpr size_t kNamedKeys = 5;

/// The warning lines (without their newline) for `packages`, given
/// `missing`, the keys of all of them that the keyring lacks (one
/// missingKeys() for all), or `error`, why that cannot be told:
///   warning: NAME: pgp key KEY is not in your keyring; to add it: gpg --recv-keys KEY
/// for the first kNamedKeys of a package's, then
///   warning: NAME: N more pgp keys are not in your keyring
/// or, for the error, one line:
///   warning: cannot check the pgp keys of NAME, ...: ERROR
/// Names and keys are quoted where they are not printable; the command is
/// quoted for the shell.
std::vector<std::string> warnings(const std::vector<PackageKeys>& packages,
                                  const std::vector<std::string>& missing,
                                  const std::optional<std::string>& error);

}  // namespace cmd::pgpkeys
