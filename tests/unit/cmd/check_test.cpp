// The checks of a plan and what a plan installs, over plans made by hand.
#include "cmd/check.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cmd::aurdeps;
using Strings = std::vector<std::string>;

// A base from its .SRCINFO, with the needs that lead to it: "DEP<BY" (BY
// empty for a name typed).
PlanBase base(const std::string& srcinfo, const Strings& needs) {
    auto parsed = cmd::srcinfo::parse(srcinfo);
    EXPECT_TRUE(parsed.info) << srcinfo;
    PlanBase b{parsed.info->base.name, parsed.info, std::nullopt, false, {}};
    for (const std::string& n : needs) {
        const size_t at = n.find('<', n.find_first_not_of('<'));
        Need need{"", n.substr(0, at), at == std::string::npos ? "" : n.substr(at + 1)};
        if (need.by.empty() && need.dep == b.name) b.all = true;
        need.package = meeting(*b.info, cmd::srcinfo::splitDependency(need.dep).name, "x86_64");
        b.needs.push_back(need);
    }
    return b;
}

// One package NAME of version 1-1 with `fields` in its pkgbase section.
std::string one(const std::string& name, const Strings& fields = {}) {
    std::string s = "pkgbase = " + name + "\n\tpkgver = 1\n\tpkgrel = 1\n";
    for (const auto& f : fields) s += "\t" + f + "\n";
    return s + "pkgname = " + name + "\n";
}

// A split base x building x (which needs x-libs) and python-x (which needs x).
const std::string kSplit =
    "pkgbase = x\n\tpkgver = 1\n\tpkgrel = 1\n"
    "pkgname = x\n\tdepends = x-libs\n"
    "pkgname = python-x\n\tdepends = x>=1\n"
    "pkgname = x-libs\n"
    "pkgname = x-docs\n";

Plan plan(std::vector<PlanBase> bases, Strings typed = {"a"}) {
    return Plan{"x86_64", std::move(typed), std::move(bases)};
}

WorldReply<int> numbers(const std::string& a, const std::string& b) {
    const double x = std::stod(a), y = std::stod(b);
    return {x < y ? -1 : x > y ? 1 : 0, std::nullopt};
}

// Every check in the order install makes them; the first error, else the
// notes and warnings, each line after its prefix.
std::string checked(const Plan& p, const Strings& missingKeys, const Strings& installed) {
    const check::Order order = check::order(p);
    if (order.error) return "error: " + *order.error + "\n";
    Strings notes;
    if (auto e = check::fit(p, numbers, notes)) return "error: " + *e + "\n";
    if (auto e = check::architecture(p)) return "error: " + *e + "\n";
    if (auto e = check::innerConflicts(p)) return "error: " + *e + "\n";
    Strings warnings;
    if (auto e = check::installedConflicts(p, installed, warnings)) return "error: " + *e + "\n";
    if (auto e = check::keysPresent(p, missingKeys)) return "error: " + *e + "\n";
    std::string s;
    for (const auto& n : notes) s += "note: " + n + "\n";
    for (const auto& w : warnings) s += "warning: " + w + "\n";
    return s;
}

TEST(Check, EachCheckGivesTheFirstFailureOfAPlanBeforeAnyBuild) {
    const std::string kVcs = "\tsource = x::git+https://example.org/x.git\n";
    struct Case {
        const char* what;
        Plan plan;
        Strings missingKeys, installed;
        std::string expected;
    } cases[] = {
        {"all fits",
         plan({base(one("a", {"depends = b>=1"}), {"a"}), base(one("b"), {"b>=1<a"})}),
         {},
         {},
         ""},
        {"too old",
         plan({base(one("a"), {"a"}), base(one("b"), {"b>=2<a"})}),
         {},
         {},
         "error: b>=2, needed by a: the clone of b offers b 1-1\n"},
        {"a provide without a version meets no constraint",
         plan({base(one("a"), {"a"}), base(one("b-git", {"provides = b"}), {"b=1<a"})}),
         {},
         {},
         "error: b=1, needed by a: the clone of b-git offers b-git 1-1, b\n"},
        {"a VCS base is taken by name, with a note",
         plan({base(one("a"), {"a"}), base("pkgbase = b-git\n\tpkgver = 0.1\n\tpkgrel = 1\n" +
                                               kVcs + "pkgname = b-git\n\tprovides = b\n",
                                           {"b>=2<a"})}),
         {},
         {},
         "note: b>=2, needed by a: the version of b-git is known only after its build, and pacman "
         "checks it then\n"},
        {"a cycle",
         plan({base(one("a"), {"a", "a<c"}), base(one("b"), {"b<a"}), base(one("c"), {"c<b"})}),
         {},
         {},
         "error: a, needed by c: dependency cycle a -> b -> c -> a\n"},
        {"another architecture only",
         plan(
             {base(one("a"), {"a"}), base(one("b", {"arch = aarch64", "arch = armv7h"}), {"b<a"})}),
         {},
         {},
         "error: b, needed by a: it is built only for aarch64, armv7h, not for x86_64\n"},
        {"any architecture",
         plan({base(one("a", {"arch = any"}), {"a"}), base(one("b", {"arch = x86_64"}), {"b<a"})}),
         {},
         {},
         ""},
        {"a key the keyring lacks",
         plan({base(one("a", {"validpgpkeys = K1", "validpgpkeys = K2"}), {"a"})}),
         {"K2", "K1"},
         {},
         "error: a: pgp keys K1, K2 are not in your keyring; to add them: gpg --recv-keys K1 K2\n"},
        {"two packages of the plan in conflict",
         plan({base(one("a"), {"a"}), base(one("b", {"conflicts = c"}), {"b<a"}),
               base(one("c-git", {"provides = c"}), {"c<a"})}),
         {},
         {},
         "error: b, needed by a: conflicts with c-git, needed by a, and both are to be "
         "installed\n"},
        {"a dependency in conflict with an installed package",
         plan({base(one("a"), {"a"}),
               base(one("b-git", {"conflicts = b", "provides = b"}), {"b<a"})}),
         {},
         {"b"},
         "error: b-git, needed by a: conflicts with the installed package b; to remove that first: "
         "sudo pacman -R b\n"},
        {"a typed package in conflict with an installed one is built all the same",
         plan({base(one("a-git", {"conflicts = a"}), {"a-git"})}, {"a-git"}),
         {},
         {"a"},
         "warning: a-git conflicts with the installed package a; it is built, and kept with the "
         "command that lets pacman ask to replace it\n"},
        {"a sibling not installed does not conflict",
         plan({base(kSplit, {"python-x"})}, {"python-x"}),
         {},
         {"x-docs"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checked(c.plan, c.missingKeys, c.installed), c.expected);
    }
}

TEST(Check, OrdersDependenciesFirstAndTheTypedNamesInTheirOrder) {
    const Plan p = plan({base(one("a", {"depends = c"}), {"a"}), base(one("b"), {"b"}),
                         base(one("c"), {"c<a", "c<b"})},
                        {"b", "a"});
    EXPECT_EQ(check::order(p).bases, (Strings{"c", "b", "a"}));
}

TEST(Plan, InstallsTheNeededPackagesOfABaseAndTheSiblingsTheyNeed) {
    struct Case {
        const char* what;
        Strings needs;
        Strings installed;
    } cases[] = {
        {"typed by its base name: every package", {"x"}, {"x", "python-x", "x-libs", "x-docs"}},
        {"a split package and the siblings it needs", {"python-x"}, {"x", "python-x", "x-libs"}},
        {"a dependency on the base's own name needs that package only", {"x<a"}, {"x", "x-libs"}},
        {"a package without siblings", {"x-docs<a"}, {"x-docs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toInstall(base(kSplit, c.needs), "x86_64"), c.installed);
    }
    const PlanBase b = base(kSplit, {"python-x", "x<a"});
    EXPECT_TRUE(typedPackage(b, "python-x"));
    EXPECT_FALSE(typedPackage(b, "x"));
}

TEST(Plan, ReadsAPackagesOwnFieldsOverItsBasesAndTellsAVcsBase) {
    const auto info = cmd::srcinfo::parse(
                          "pkgbase = b\n\tpkgver = 1\n\tpkgrel = 1\n\tdepends = base-dep\n"
                          "\tsource_x86_64 = svn+https://example.org/b\n"
                          "pkgname = b\n"
                          "pkgname = b-own\n\tdepends_x86_64 = own-dep\n"
                          "pkgname = b-none\n\tdepends =\n")
                          .info;
    ASSERT_TRUE(info);
    EXPECT_EQ(packageValues(*info, "b", "depends", "x86_64"), Strings{"base-dep"});
    EXPECT_EQ(packageValues(*info, "b-own", "depends", "x86_64"), Strings{"own-dep"});
    EXPECT_EQ(packageValues(*info, "b-none", "depends", "x86_64"), Strings{});
    EXPECT_TRUE(isVcs(*info, "x86_64"));
    EXPECT_FALSE(isVcs(*info, "aarch64"));
    EXPECT_FALSE(isVcs(*cmd::srcinfo::parse(one("c", {"source = https://example.org/git+x"})).info,
                       "x86_64"));
}

}  // namespace
