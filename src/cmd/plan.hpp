// An install as a plain value: every package base that the names typed
// bring in, with its clone's .SRCINFO, the RPC's record where the RPC named
// it, and why each of its packages is needed. Resolution makes it; the
// checks, the build and the report only read it, so tests can make one by
// hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/rpc.hpp"
#include "cmd/srcinfo.hpp"

namespace cmd::aurdeps {

/// One reason for a package of a base to be in the plan: the dependency
/// string (or the name typed) that asked for it, and the base that asked.
struct Need {
    std::string package;  ///< the package of the base that meets it; empty: none does
    std::string dep;      ///< the dependency string, or the name as typed
    std::string by;       ///< the base that needs it; empty for a name typed
};

/// One package base: cloned into the directory of its name.
struct PlanBase {
    std::string name;
    std::optional<srcinfo::SrcInfo> info;  ///< nullopt: the clone holds no .SRCINFO
    std::optional<rpc::Package> record;    ///< where the RPC named this base
    /// Typed by its own name: every package it builds is installed, as
    /// makepkg -si does.
    bool all = false;
    std::vector<Need> needs;  ///< the edges into this base
};

struct Plan {
    std::string arch;                ///< the machine's, as makepkg names it
    std::vector<std::string> typed;  ///< the names typed, in order
    std::vector<PlanBase> bases;     ///< in the order they were cloned
};

/// The values of `key` (and of its "_<arch>" variant) for the package `pkg`
/// of `info`: the package section's own where it sets any, else the
/// pkgbase's; empty values left out.
std::vector<std::string> packageValues(const srcinfo::SrcInfo& info, std::string_view pkg,
                                       std::string_view key, std::string_view arch);

/// The package names that `info` builds, in file order.
std::vector<std::string> packageNames(const srcinfo::SrcInfo& info);

/// The package of `info` that is named `name`, or else one that provides it;
/// empty when none.
std::string meeting(const srcinfo::SrcInfo& info, std::string_view name, std::string_view arch);

/// Whether a source of `info` is fetched from a version control system
/// (git+, svn+, hg+, bzr+, fossil+): its pkgver() then sets the version in
/// the build, and .SRCINFO's is only the last one committed.
bool isVcs(const srcinfo::SrcInfo& info, std::string_view arch);

/// The packages of `b` to install, in file order: every one for `all` (or
/// a base without .SRCINFO: none named), else those needed and the
/// siblings that their depends name (by package name or provide), and so
/// on.
std::vector<std::string> toInstall(const PlanBase& b, std::string_view arch);

/// Whether the package `pkg` of `b` was typed (installed explicitly).
bool typedPackage(const PlanBase& b, std::string_view pkg);

}  // namespace cmd::aurdeps
