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

/// Reads `text`. Each line is blank, a comment ("#" after optional white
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

/// A pacman dependency string taken apart: "bar>=1.2" is name "bar",
/// op ">=", version "1.2"; "bar" has an empty op and version. White space
/// around the parts does not count.
struct Dependency {
    std::string name;
    std::string op;
    std::string version;

    /// True when op is empty, or one of <, <=, =, >=, > with a version.
    bool valid() const;
    /// The string as pacman reads it: name, op and version with nothing
    /// between them.
    std::string text() const;
};

Dependency splitDependency(std::string_view s);

}  // namespace cmd::srcinfo
