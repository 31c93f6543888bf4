// Reading a .SRCINFO: the package metadata that `makepkg --printsrcinfo`
// writes and that the AUR keeps next to every PKGBUILD. Pure text work: no
// file is opened here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmd::srcinfo {

/// One "key = value" line.
struct Field {
    std::string key;
    std::string value;
};

/// A "pkgbase = NAME" or "pkgname = NAME" line and the fields below it, in
/// file order.
struct Section {
    std::string name;
    std::vector<Field> fields;
};

struct SrcInfo {
    Section base;                   ///< the pkgbase section
    std::vector<Section> packages;  ///< one per pkgname line, in file order
};

/// Where a text is not a .SRCINFO; `line` counts from 1.
struct ParseError {
    std::size_t line = 0;
    std::string what;
};

/// The result of parse(): `info` when the text is a .SRCINFO, else `error`.
struct Parsed {
    std::optional<SrcInfo> info;
    ParseError error;
};

/// Reads `text`. A UTF-8 byte-order mark at its start is skipped; a text
/// that is empty (or only white space) is the error "empty" at line 0. Each
/// line is blank, a comment ("#" after optional white
/// space), or KEY = VALUE, where white space around KEY and VALUE does not
/// count and VALUE is everything after the first "=". The first field must
/// be pkgbase; each pkgname field opens a new package section. A pkgbase or
/// pkgname without a value, a second pkgbase, a line without "=" or with an
/// empty key is an error, as is a text without a pkgbase.
Parsed parse(std::string_view text);

/// The dependency strings of every section, pkgbase first: the values of
/// depends, makedepends and checkdepends and of their "_<arch>" variants for
/// `arch`, in file order, each string once. Empty values (a package section
/// clearing a list) are left out.
std::vector<std::string> dependencies(const SrcInfo& info, std::string_view arch);

/// The names that building `info` installs: every pkgname, then the name
/// (without version) of every provides value and its "_<arch>" variant for
/// `arch`, each once. A dependency on one of them needs nothing else: split
/// packages are built and installed together.
std::vector<std::string> providedNames(const SrcInfo& info, std::string_view arch);

/// What a clone offers under one name: a package it builds (at the
/// version of the .SRCINFO) or a name one of them provides (at the
/// provide's own version, or none).
struct Offer {
    std::string name;
    std::optional<std::string> version;  ///< nullopt: a provide without one
    bool provided = false;               ///< a provides entry, not a pkgname
};

/// Every package of `info` with its version, [EPOCH:]PKGVER-PKGREL (a
/// package section's own pkgver, pkgrel or epoch where it sets one), then
/// every provides value and its "_<arch>" variant for `arch`, in file
/// order, each once.
std::vector<Offer> offers(const SrcInfo& info, std::string_view arch);

/// `text` as velk writes it into its own lines: unchanged when every
/// character is printable, otherwise quoted (base::quote) so that no control
/// character acts on the terminal. For every text that comes from a
/// .SRCINFO.
std::string shown(std::string_view text);

/// A pacman dependency string taken apart the way pacman does: the operator
/// is found by looking for "<" first, then ">", then "=" (each with a "="
/// after it where there is one), so "bar>=1.2" is name "bar", op ">=",
/// version "1.2", and "x=1<2" is name "x=1", op "<", version "2". "bar"
/// has an empty op and version. White space around the parts does not
/// count.
struct Dependency {
    std::string name;
    std::string op;
    std::string version;

    /// True when op is empty, or there is a version after it.
    bool valid() const;
    /// The string as pacman reads it: name, op and version with nothing
    /// between them.
    std::string text() const;
};

Dependency splitDependency(std::string_view s);

}  // namespace cmd::srcinfo
