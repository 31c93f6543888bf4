// The install pipeline against a recorded fake of git, pacman, vercmp,
// makepkg and the file system.
#include "cmd/aurdeps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "support/ostream_output.hpp"

namespace {

using namespace cmd::aurdeps;
using Strings = std::vector<std::string>;

// A .SRCINFO of one package at version 1-1 (unless a field sets pkgver)
// with the given fields in its pkgbase section.
std::string srcinfo(const std::string& name, const Strings& fields) {
    // The closing pkgname line stands after the given fields, so a field that begins with a line
    // break can open another package's section before it. With {"\npkgname = a-dkms", "depends =
    // libx"} the dependency belongs to a-dkms, not to the base.
    std::string s = "pkgbase = " + name + "\n\tpkgrel = 1\n";
    auto setsVersion = [](const std::string& f) { return f.rfind("pkgver", 0) == 0; };
    // A field such as "pkgver = 2" replaces the default; without this test the section would hold
    // two pkgver lines.
    if (std::none_of(fields.begin(), fields.end(), setsVersion)) s += "\tpkgver = 1\n";
    for (const auto& f : fields) s += "\t" + f + "\n";
    return s + "\npkgname = " + name + "\n";
}

// Versions as plain numbers, enough for the cases here.
int compare(const std::string& a, const std::string& b) {
    // std::stod reads the leading number and stops at the first character that does not fit: "2-1"
    // becomes 2 and "1.0-1" becomes 1, so the release after the dash has no say. Text that does
    // not start with a number makes it throw.
    const double x = std::stod(a), y = std::stod(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The fake's time: 2027-01-05 00:00 UTC.
constexpr long long kNow = 1799107200;
constexpr long long kDay = 24 * 60 * 60;

// The entries of `log` that start with `what`.
Strings logged(const Strings& log, const std::string& what);

class FakeWorld : public World {
public:
    // The AUR: name -> .SRCINFO; nullopt is the empty repository the AUR
    // serves for an unknown name. A name not here fails to clone.
    std::map<std::string, std::optional<std::string>> aur;
    std::set<std::string> pkgbuildOnly;  // clones with a PKGBUILD but no .SRCINFO
    // The RPC: what info and provides searches answer, or an error for all.
    std::vector<cmd::rpc::Package> rpcPackages;
    std::optional<std::string> rpcError;
    std::set<std::string> missingKeyring;               // PGP keys the keyring lacks
    std::map<std::string, BuildOutcome> buildOutcomes;  // name -> how its build ends
    std::set<std::string> installed;                    // dependency strings pacman -T satisfies
    std::set<std::string> repos;                        // dependency strings pacman -Sp finds
    std::set<std::string> asThemselves;                 // names pacman -Qq answers with
    std::map<std::string, std::string> refused;         // name -> why it is not cloned
    std::map<std::string, std::string> unusable;        // name -> why its clone is not built in
    std::map<std::string, std::string> buildRefusals;   // name -> why it is not built in
    std::set<std::string> failingBuilds;
    std::set<std::string> failingRemovals;
    std::string stopAfterBuild;  // a build after which velk is told to stop
    bool stopped = false;
    Strings log;
    // What aurRecords() was asked, one entry a request, with how many
    // builds had started then; rpcPackages answer, or recordsError.
    Strings recordsAsked;
    std::optional<std::string> recordsError;
    // pacman -Qdtq: the answers in turn, then none.
    std::vector<WorldReply<Strings>> orphanAnswers;
    bool terminal = true;

    WorldReply<std::vector<cmd::rpc::Package>> aurRecords(const Strings& names) override {
        return answer(std::to_string(logged("build").size()) + " builds before:", names,
                      recordsAsked, recordsError);
    }
    long long now() override { return kNow; }
    WorldReply<Strings> orphans() override {
        if (orphanAnswers.empty()) return {};
        auto answer = orphanAnswers.front();
        orphanAnswers.erase(orphanAnswers.begin());
        return answer;
    }
    bool inputIsTerminal() override { return terminal; }

    std::string architecture() override { return "x86_64"; }
    std::string aurUrl() override { return "https://aur.archlinux.org"; }
    bool holdsPkgbuild(const std::string& name) override {
        return aur.at(name).has_value() || pkgbuildOnly.count(name);
    }
    WorldReply<std::vector<cmd::rpc::Package>> aurInfo(const Strings& names) override {
        return answer("info", names, log, rpcError);
    }
    // An info request for `names` from rpcPackages, logged in `to` as
    // "LINE NAME...", or `error`.
    WorldReply<std::vector<cmd::rpc::Package>> answer(std::string line, const Strings& names,
                                                      Strings& to,
                                                      const std::optional<std::string>& error) {
        std::vector<cmd::rpc::Package> found;
        for (const auto& n : names) {
            line += " " + n;
            for (const auto& p : rpcPackages)
                if (p.name == n) found.push_back(p);
        }
        to.push_back(line);
        if (error) return {{}, error};
        return {found, std::nullopt};
    }
    WorldReply<std::vector<cmd::rpc::Found>> aurProviders(const std::string& name) override {
        log.push_back("provides " + name);
        std::vector<cmd::rpc::Found> found;
        for (const auto& p : rpcPackages)
            if (std::find(p.provides.begin(), p.provides.end(), name) != p.provides.end())
                found.push_back(p);
        return {found, std::nullopt};
    }
    // The RPC's name searches: every package it knows, close or not.
    WorldReply<Strings> aurSimilar(const std::string& name) override {
        log.push_back("similar " + name);
        Strings names;
        for (const auto& p : rpcPackages) names.push_back(p.name);
        return {names, std::nullopt};
    }
    WorldReply<Strings> missingKeys(const Strings& keys) override {
        Strings missing;
        for (const auto& k : keys)
            if (missingKeyring.count(k)) missing.push_back(k);
        return {missing, std::nullopt};
    }
    std::optional<std::string> prepareClone(const std::string& name) override {
        if (!refused.count(name)) return std::nullopt;
        return refused.at(name);
    }
    CloneOutcome clone(const std::string& name) override {
        log.push_back("clone " + name);
        if (!aur.count(name))
            return {CloneOutcome::Kind::GitFailed,
                    "git clone failed: exit status 128\nfatal: no " + name};
        if (unusable.count(name)) return {CloneOutcome::Kind::Unusable, unusable.at(name)};
        return {};
    }
    WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) override {
        return {aur.at(name), std::nullopt};
    }
    WorldReply<Strings> unsatisfied(const Strings& deps) override {
        return pacman("-T", deps, installed);
    }
    WorldReply<Strings> notInRepositories(const Strings& deps) override {
        return pacman("-Sp", deps, repos);
    }
    WorldReply<Strings> installedAsThemselves(const Strings& names) override {
        const Strings others = pacman("-Qq", names, asThemselves).value;
        Strings found;
        for (const auto& n : names)
            if (std::find(others.begin(), others.end(), n) == others.end()) found.push_back(n);
        return {found, std::nullopt};
    }
    // One pacman call logged as "OPTION DEP...": those of `deps` not in `has`.
    WorldReply<Strings> pacman(const std::string& option, const Strings& deps,
                               const std::set<std::string>& has) {
        std::string line = option;
        Strings missing;
        for (const auto& d : deps) {
            line += " " + d;
            if (!has.count(d)) missing.push_back(d);
        }
        log.push_back(line);
        return {missing, std::nullopt};
    }
    WorldReply<int> compareVersions(const std::string& a, const std::string& b) override {
        log.push_back("vercmp " + a + " " + b);
        return {compare(a, b), std::nullopt};
    }
    std::optional<std::string> buildRefused(const std::string& name) override {
        if (!buildRefusals.count(name)) return std::nullopt;
        return buildRefusals.at(name);
    }
    BuildOutcome build(const std::string& name, bool asDependency,
                       const std::vector<Member>& only) override {
        std::string line = "build " + name + (asDependency ? " --asdeps" : "");
        for (const auto& m : only) line += " " + m.name + (m.asDependency ? "(dep)" : "");
        log.push_back(line);
        if (name == stopAfterBuild) stopped = true;
        if (buildOutcomes.count(name)) return buildOutcomes.at(name);
        return {
            failingBuilds.count(name) ? BuildOutcome::Kind::Failed : BuildOutcome::Kind::Installed,
            {},
            {}};
    }
    bool stopping() override { return stopped; }
    std::optional<std::string> remove(const std::string& name) override {
        log.push_back("remove " + name);
        if (failingRemovals.count(name)) return "unlinkat " + name + "/x: permission denied";
        return std::nullopt;
    }
    Strings logged(const std::string& what) const { return ::logged(log, what); }
};

Strings logged(const Strings& log, const std::string& what) {
    Strings found;
    for (const auto& entry : log)
        if (entry.rfind(what, 0) == 0) found.push_back(entry);
    return found;
}

class AurDeps : public ::testing::Test {
protected:
    FakeWorld world;
    support::Captured out, err;

    bool install(const Strings& targets = {"a"}) {
        out.str("");
        err.str("");
        world.log.clear();
        return cmd::aurdeps::install(targets, world, out, err);
    }
    bool install(const std::string& target) { return install(Strings{target}); }
    Strings logged(const std::string& what) const { return ::logged(world.log, what); }
};

const std::string kUrl = "https://aur.archlinux.org/";

TEST_F(AurDeps, ClonesEachOnceDepthFirstAndBuildsDependenciesFirstTheTargetLast) {
    // a needs b and d; b needs d (shared), e (a make dependency) and c (in
    // the repositories); i is installed.
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = i", "depends_x86_64 = d"})},
                 {"b", srcinfo("b", {"depends = d>=2", "depends = c", "makedepends = e"})},
                 {"d", srcinfo("d", {"pkgver = 2"})},
                 {"e", srcinfo("e", {"depends_aarch64 = nowhere"})}};
    world.installed = {"i"};
    world.repos = {"c"};
    install();
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\naur dependencies: b d\ncloning: " + kUrl +
                             "b\ncloning: " + kUrl + "d\naur dependencies: e\ncloning: " + kUrl +
                             "e\nbuilding/installing: d\nbuilding/installing: e\n"
                             "building/installing: b\nbuilding/installing: a\n"
                             "install successful\n");
    EXPECT_EQ(err.str(), "");
    // pacman is asked once a level, and a level's clones are made together.
    EXPECT_EQ(world.log,
              (Strings{"clone a",          "-T b i d",         "-Sp b d",   "info b d",
                       "provides b",       "provides d",       "clone b",   "clone d",
                       "-T d>=2 c e",      "-Sp d>=2 c e",     "info c e",  "provides e",
                       "clone e",          "vercmp 2-1 2",     "-Qq b d e", "build d --asdeps",
                       "build e --asdeps", "build b --asdeps", "build a",   "remove a",
                       "remove b",         "remove d",         "remove e"}));

    // One installed as itself, only rebuilt, keeps its install reason; one
    // of the packages that a split base is built for is enough.
    world.asThemselves = {"e"};
    install();
    EXPECT_EQ(logged("build"),
              (Strings{"build d --asdeps", "build e", "build b --asdeps", "build a"}));
}

TEST_F(AurDeps, NothingFromTheAurPrintsWhatAnInstallAlwaysDid) {
    struct Case {
        const char* what;
        std::optional<std::string> srcinfo;
        // The pacman calls expected between the clone and the build. In the last case i is both a
        // dependency and a check dependency but is asked once, and being installed it is left out
        // of the -Sp call.
        Strings asked;
    } cases[] = {
        {"a PKGBUILD without a .SRCINFO", std::nullopt, {}},
        {"no dependencies", srcinfo("a", {"optdepends = o"}), {}},
        // pacman -U installs split packages together.
        {"its own split packages and what they provide",
         srcinfo("a", {"depends = a-libs>=1", "makedepends = liba.so", "makedepends = a",
                       "\npkgname = a-libs", "provides_x86_64 = liba.so=1-64"}),
         {}},
        {"installed or in the repositories",
         srcinfo("a", {"depends = i", "makedepends = r>=1", "checkdepends = i"}),
         {"-T i r>=1", "-Sp r>=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.aur = {{"a", c.srcinfo}};
        // Matters for the case without a .SRCINFO: it tells a repository with a PKGBUILD from an
        // empty one, which would be looked up as an unknown name.
        world.pkgbuildOnly = {"a"};
        world.installed = {"i"};
        world.repos = {"r>=1"};
        install();
        EXPECT_EQ(out.str(),
                  "cloning: " + kUrl + "a\nbuilding/installing: a\ninstall successful\n");
        EXPECT_EQ(err.str(), "");
        // No -Qq call is expected: there is no dependency whose install reason could matter.
        Strings expected = {"clone a"};
        expected.insert(expected.end(), c.asked.begin(), c.asked.end());
        expected.insert(expected.end(), {"build a", "remove a"});
        EXPECT_EQ(world.log, expected);
    }
}

// Three ways to fail, each with its own clean-up: git's failure is followed by a removal, a
// refusal comes before any cloning and leaves the log empty, and an unusable clone stays where it
// is.
TEST_F(AurDeps, TheTargetsFailuresAreReportedAsEver) {
    // git's failure in git's words, then what was made for it goes.
    install("gone");
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "gone\n");
    EXPECT_EQ(err.str(), "git clone failed: exit status 128\nfatal: no gone\n");
    EXPECT_EQ(world.log, (Strings{"clone gone", "remove gone"}));

    world.aur = {{"a", srcinfo("a", {})}};
    world.refused = {{"a", "cannot clone into \"a\": it is an empty directory"}};
    install();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "error: cannot clone into \"a\": it is an empty directory\n");
    EXPECT_EQ(world.log, Strings{});

    // A clone that is not velk's own is neither built in nor removed.
    world.refused.clear();
    world.unusable = {{"a", "cannot build in \"a\": it is owned by another user"}};
    install();
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\n");
    EXPECT_EQ(err.str(), "error: cannot build in \"a\": it is owned by another user\n");
    EXPECT_EQ(world.log, Strings{"clone a"});
}

TEST_F(AurDeps, StopsBeforeAnyBuildWithOneErrorNamingTheDependencyAndItsDependent) {
    const std::string kOffers = ": the clone of ";
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> aur;
        std::string err;
        Strings removed;  // only clones that worked, or that this run made
    } cases[] = {
        {"not in the aur",
         {{"a", srcinfo("a", {"depends = b"})},
          {"b", srcinfo("b", {"depends = x>=2"})},
          {"x", std::nullopt}},
         "error: x>=2, needed by b: found neither in the sync repositories nor in the aur\n",
         {"remove x", "remove a", "remove b"}},  // an empty clone goes at once
        {"a clone that fails",
         {{"a", srcinfo("a", {"depends = b", "depends = d"})}, {"b", srcinfo("b", {})}},
         "error: d, needed by a: git clone failed: exit status 128\nfatal: no d\n",
         {"remove a", "remove b", "remove d"}},
        {"a cycle through the target",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {"makedepends = a>1"})}},
         "error: a>1, needed by b: dependency cycle a -> b -> a\n",
         {"remove a", "remove b"}},
        {"a cycle below it",
         {{"a", srcinfo("a", {"depends = b"})},
          {"b", srcinfo("b", {"depends = c"})},
          {"c", srcinfo("c", {"checkdepends = b"})}},
         "error: b, needed by c: dependency cycle b -> c -> b\n",
         {"remove a", "remove b", "remove c"}},
        {"a name of two components",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {"depends = ../x"})}},
         "error: invalid package name \"../x\", needed by b: it starts with \"-\" or \".\"\n",
         {"remove a", "remove b"}},
        {"a name that git would clone elsewhere",
         {{"a", srcinfo("a", {"depends = x.git>=1"})}},
         "error: invalid package name \"x.git\", needed by a: git would clone it into a directory "
         "of another name\n",
         {"remove a"}},
        {"a name the aur cannot hold",
         {{"a", srcinfo("a", {"depends = X\u202eevil"})}},
         "error: invalid package name \"X\\u202eevil\", needed by a: the aur's names hold only "
         "a-z, 0-9 and @._+-\n",
         {"remove a"}},
        {"a constraint without a version",
         {{"a", srcinfo("a", {"depends = x<="})}},
         "error: invalid dependency \"x<=\", needed by a: expected a name, or a name, one of <, "
         "<=, =, >=, > and a version\n",
         {"remove a"}},
        {"a .SRCINFO that is not one",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", "pkgbase = b\n\tdepends\n"}},
         "error: b/.SRCINFO line 2: expected KEY = VALUE\n",
         {"remove a", "remove b"}},
        {"an empty .SRCINFO", {{"a", ""}}, "error: a/.SRCINFO is empty\n", {"remove a"}},
        // The clone must be what was asked for before anything is built.
        {"an older version than asked for (a downgrade for nothing)",
         {{"a", srcinfo("a", {"depends = lib>=2"})}, {"lib", srcinfo("lib", {"pkgver = 1.0"})}},
         "error: lib>=2, needed by a" + kOffers + "lib offers lib 1.0-1\n",
         {"remove a", "remove lib"}},
        {"a repository that builds another package",
         {{"a", srcinfo("a", {"depends = libx"})},
          {"libx",
           "pkgbase = libx\n\tpkgver = 1\n\tpkgrel = 2\n\tepoch = 3\n"
           "pkgname = unrelated\n\tprovides = other=5\n"}},
         "error: libx, needed by a" + kOffers + "libx offers unrelated 3:1-2, other=5\n",
         {"remove a", "remove libx"}},
        {"a provide without a version meets no constraint",
         {{"a", srcinfo("a", {"depends = libp=1"})},
          {"libp",
           "pkgbase = libp\n\tpkgver = 1\n\tpkgrel = 1\npkgname = libp-git\n"
           "\tprovides = libp\n"}},
         "error: libp=1, needed by a" + kOffers + "libp offers libp-git 1-1, libp\n",
         {"remove a", "remove libp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.aur = c.aur;
        install();
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str().find("building/installing"), std::string::npos);
        EXPECT_EQ(logged("build"), Strings{});
        EXPECT_EQ(logged("remove"), c.removed);
    }
}

TEST_F(AurDeps, AClonePassesByItsNameOrWhatItProvidesAtAVersionThatFits) {
    struct Case {
        const char* dep;
        const char* clone;  // the .SRCINFO of the AUR's "lib"
    } cases[] = {
        {"lib>=2", "pkgbase = lib\n\tpkgver = 2.5\n\tpkgrel = 1\npkgname = lib\n"},
        {"lib=2", "pkgbase = lib\n\tpkgver = 9\npkgname = lib-git\n\tprovides = lib=2\n"},
        {"lib=2", "pkgbase = lib\n\tpkgver = 9\npkgname = lib-git\n\tprovides = lib=2\n"},
        {"lib", "pkgbase = lib\n\tpkgver = 9\npkgname = lib-git\n\tprovides = lib\n"},
        {"lib>1", "pkgbase = lib\n\tpkgver = 9\n\tprovides = lib=1\npkgname = lib\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dep);
        world.aur = {{"a", srcinfo("a", {std::string("depends = ") + c.dep})}, {"lib", c.clone}};
        install();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(logged("build"), (Strings{"build lib --asdeps", "build a"}));
    }
}

// Whatever a .SRCINFO holds reaches the terminal with its control
// characters escaped, in every line of velk's own.
TEST_F(AurDeps, TextFromASrcinfoCannotActOnTheTerminal) {
    const std::string fake = "\x1b[2J\x1b[31mFAKE: install successful";
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> aur;
        std::string err;
    } cases[] = {
        {"a dependency's version",
         {{"a", srcinfo("a", {"depends = nowhere>=1" + fake})}, {"nowhere", std::nullopt}},
         "error: \"nowhere>=1\\x1b[2J\\x1b[31mFAKE: install successful\", needed by a: found "
         "neither in the sync repositories nor in the aur\n"},
        {"a key before pkgbase",
         {{"a", "\x1b]0;owned\x07 = x\npkgbase = a\n"}},
         "error: a/.SRCINFO line 1: \"\\x1b]0;owned\\a\" before pkgbase\n"},
        {"what a clone offers",
         {{"a", srcinfo("a", {"depends = b"})},
          {"b",
           "pkgbase = b\n\tpkgver = 1\x9b"
           "2J\n\tpkgrel = 1\npkgname = b\xc2\x9b\n"}},
         "error: invalid package name \"b\\u009b\" in b/.SRCINFO: the aur's names hold only "
         "a-z, 0-9 and @._+-\n"},
        {"a version",
         {{"a", srcinfo("a", {"depends = b>=2"})},
          {"b",
           "pkgbase = b\n\tpkgver = 1\x9b"
           "2J\n\tpkgrel = 1\npkgname = b\n"}},
         "error: b>=2, needed by a: the clone of b offers b \"1\\x9b2J-1\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.aur = c.aur;
        install();
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST_F(AurDeps, ReadsDependenciesAsPacmanDoes) {
    // "<" is looked for first: this is "dash-x=1" older than 2, a name the
    // AUR cannot hold.
    world.aur = {{"a", srcinfo("a", {"depends = dash-x=1<2"})}, {"dash-x=1", std::nullopt}};
    install();
    EXPECT_EQ(err.str(),
              "error: invalid package name \"dash-x=1\", needed by a: the aur's names hold only "
              "a-z, 0-9 and @._+-\n");
    // A byte-order mark is no part of the first key.
    world.aur = {{"a", "\xEF\xBB\xBFpkgbase = a\npkgname = a\n"}};
    install();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(logged("build"), Strings{"build a"});
}

TEST_F(AurDeps, AFailedBuildOrAStopEndsEverythingAfterIt) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = e"})},
                 {"b", srcinfo("b", {"depends = d"})},
                 {"d", srcinfo("d", {})},
                 {"e", srcinfo("e", {})}};
    world.failingBuilds = {"d"};
    world.failingRemovals = {"b"};
    install();
    EXPECT_EQ(logged("build"), Strings{"build d --asdeps"});
    EXPECT_EQ(logged("remove"), (Strings{"remove a", "remove b", "remove e", "remove d"}));
    EXPECT_EQ(out.str().substr(out.str().find("building")), "building/installing: d\n");
    EXPECT_EQ(err.str(), "warning: failed to remove b: unlinkat b/x: permission denied\n");

    // A stop (TERM, HUP, an interrupt between two tools) during a build lets
    // no further build start, nor announce itself.
    world.failingBuilds.clear();
    world.failingRemovals.clear();
    world.stopAfterBuild = "d";
    install();
    EXPECT_EQ(logged("build"), Strings{"build d --asdeps"});
    EXPECT_EQ(out.str().substr(out.str().find("building")), "building/installing: d\n");
}

TEST_F(AurDeps, EveryCloneIsCheckedBeforeTheFirstBuild) {
    world.aur = {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {})}};
    // a is built last, so its refusal would come after b's build if each clone were checked only
    // when its turn came.
    world.buildRefusals = {{"a", "cannot build in \"a\": others can write to it"}};
    install();
    EXPECT_EQ(err.str(), "error: cannot build in \"a\": others can write to it\n");
    EXPECT_EQ(logged("build"), Strings{});
    EXPECT_EQ(out.str().find("building"), std::string::npos);
}

// A clone that is refused before git starts (an entry of the name is in the
// way, or velk is stopping) gets no "cloning:" line.
TEST_F(AurDeps, ARefusedCloneIsNotAnnounced) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = d"})}, {"b", srcinfo("b", {})}};
    world.refused = {{"d", "cannot clone into \"d\": it is an empty directory"}};
    install();
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\naur dependencies: b d\n");
    EXPECT_EQ(err.str(),
              "error: d, needed by a: cannot clone into \"d\": it is an empty directory\n");
    EXPECT_EQ(world.log, (Strings{"clone a", "-T b d", "-Sp b d", "info b d", "provides b",
                                  "provides d", "remove a", "remove b"}));
}

// The expected output with the AUR's URL before each cloned name.
std::string withUrl(std::string text) {
    // "cloning: " is 9 characters long: the URL goes in right behind it, and the search moves on
    // by 9 so that it does not find the same place again.
    for (size_t at = 0; (at = text.find("cloning: ", at)) != std::string::npos; at += 9)
        text.insert(at + 9, kUrl);
    return text;
}

TEST_F(AurDeps, AsksPacmanOnceALevelAndClonesALevelTogether) {
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> aur;
        std::string out;  // up to the first build
        Strings asked;    // the clones and pacman calls
    } cases[] = {
        {"flat",
         {{"a", srcinfo("a", {"depends = b", "depends = c", "depends = r"})},
          {"b", srcinfo("b", {})},
          {"c", srcinfo("c", {})}},
         "cloning: a\naur dependencies: b c\ncloning: b\ncloning: c\n",
         {"clone a", "-T b c r", "-Sp b c r", "clone b", "clone c", "-Qq b c"}},
        {"two levels, a dependency shared across them",
         {{"a", srcinfo("a", {"depends = b", "depends = c"})},
          {"b", srcinfo("b", {"depends = x", "depends = r"})},
          {"c", srcinfo("c", {"depends = y", "depends = x>=1", "depends = i", "depends = b"})},
          {"x", srcinfo("x", {})},
          {"y", srcinfo("y", {"depends = r"})}},
         "cloning: a\naur dependencies: b c\ncloning: b\ncloning: c\naur dependencies: x y\n"
         "cloning: x\ncloning: y\n",
         {"clone a", "-T b c", "-Sp b c", "clone b", "clone c", "-T x r y x>=1 i", "-Sp x r y x>=1",
          "clone x", "clone y", "-Qq b c x y"}},
        {"from the repositories only",
         {{"a", srcinfo("a", {"depends = r", "depends = i"})}},
         "cloning: a\n",
         {"clone a", "-T r i", "-Sp r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.aur = c.aur;
        world.installed = {"i"};
        world.repos = {"r"};
        install();
        EXPECT_EQ(out.str().substr(0, out.str().find("building")), withUrl(c.out));
        EXPECT_EQ(err.str(), "");
        Strings asked;
        for (const auto& entry : world.log)
            if (entry.rfind("clone", 0) == 0 || entry[0] == '-') asked.push_back(entry);
        EXPECT_EQ(asked, c.asked);
    }
}

// Clones of a level run together: all of them have run when a failure is
// seen.
struct AllAtOnce : FakeWorld {
    // The outcomes stand in the order of the names, the only link between the two. No failure ends
    // the loop, so the clones behind a failed one are made as well.
    std::vector<std::optional<CloneOutcome>> cloneAll(const Strings& names) override {
        std::vector<std::optional<CloneOutcome>> got;
        for (const auto& n : names) got.push_back(clone(n));
        return got;
    }
};

TEST_F(AurDeps, AFailedCloneEndsItsLevelAndEveryCloneMadeGoes) {
    // c is not in the AUR; d is cloned with it, and nothing of the level
    // below is asked or cloned.
    AllAtOnce together;
    together.aur = {{"a", srcinfo("a", {"depends = b", "depends = c", "depends = d"})},
                    {"b", srcinfo("b", {"depends = x"})},
                    {"d", srcinfo("d", {})},
                    {"x", srcinfo("x", {})}};
    cmd::aurdeps::install({"a"}, together, out, err);
    EXPECT_EQ(out.str(), withUrl("cloning: a\naur dependencies: b c d\ncloning: b\ncloning: c\n"
                                 "cloning: d\n"));
    EXPECT_EQ(err.str(), "error: c, needed by a: git clone failed: exit status 128\nfatal: no c\n");
    EXPECT_EQ(together.log, (Strings{"clone a", "-T b c d", "-Sp b c d", "info b c d", "provides b",
                                     "provides c", "provides d", "clone b", "clone c", "clone d",
                                     "remove a", "remove b", "remove c", "remove d"}));

    // pacman failing for another reason than an unknown name: one error
    // quoting it, nothing built.
    struct NoRepositories : FakeWorld {
        WorldReply<Strings> notInRepositories(const Strings& deps) override {
            if (deps != Strings{"b"}) return {{}, "pacman -Sp failed: exit status 1\nerror: no"};
            return FakeWorld::notInRepositories(deps);
        }
    } broken;
    broken.aur = {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {"depends = r"})}};
    out.str("");
    err.str("");
    cmd::aurdeps::install({"a"}, broken, out, err);
    EXPECT_EQ(err.str(),
              "error: cannot check the dependencies of b: pacman -Sp failed: exit status 1\n"
              "error: no\n");
    EXPECT_EQ(out.str().find("building"), std::string::npos);
    EXPECT_EQ(broken.log.back(), "remove b");
}

TEST_F(AurDeps, MachineFailuresAreErrorsOfThePackageBeingChecked) {
    struct Broken : FakeWorld {
        bool failT = false;
        WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) override {
            if (name == "b") return {std::nullopt, "permission denied"};
            return FakeWorld::readSrcinfo(name);
        }
        WorldReply<Strings> unsatisfied(const Strings& deps) override {
            if (failT) return {{}, "pacman -T failed: exec: \"pacman\": not found\n"};
            return FakeWorld::unsatisfied(deps);
        }
        WorldReply<Strings> notInRepositories(const Strings&) override {
            return {{}, "pacman -Sp failed: signal: interrupt\n"};
        }
    } broken;
    broken.aur = {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {})}};
    broken.failT = true;
    cmd::aurdeps::install({"a"}, broken, out, err);
    broken.failT = false;
    cmd::aurdeps::install({"a"}, broken, out, err);
    broken.aur["a"] = std::nullopt;
    cmd::aurdeps::install({"b"}, broken, out, err);
    EXPECT_EQ(err.str(),
              "error: cannot check the dependencies of a: pacman -T failed: exec: \"pacman\": not "
              "found\n\n"
              "error: cannot check the dependencies of a: pacman -Sp failed: signal: interrupt\n\n"
              "error: cannot read b/.SRCINFO: permission denied\n");
    EXPECT_EQ(out.str().find("building"), std::string::npos);
}

}  // namespace

namespace {

cmd::rpc::Package rpcPackage(const std::string& name, const std::string& base,
                             const Strings& provides = {}) {
    cmd::rpc::Package p;
    p.name = name;
    p.base = base;
    p.version = "1-1";
    p.provides = provides;
    return p;
}

}  // namespace

// A name whose clone is empty is looked up through the RPC: its base is
// cloned instead, once for all the packages of it that are needed, and only
// those are installed.
TEST_F(AurDeps, ANameThatIsNoBaseIsBuiltFromTheBaseThatHasIt) {
    world.aur = {{"a-dkms", std::nullopt},
                 {"a", srcinfo("a", {"\npkgname = a-dkms", "depends = libx", "depends = liby",
                                     "depends = a"})},
                 {"libx", std::nullopt},
                 {"liby", std::nullopt},
                 {"l", srcinfo("l", {"\npkgname = libx", "\npkgname = liby", "conflicts = l"})}};
    world.rpcPackages = {rpcPackage("a-dkms", "a"), rpcPackage("libx", "l"),
                         rpcPackage("liby", "l")};
    install("a-dkms");
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a-dkms\ncloning: " + kUrl +
                             "a\naur dependencies: libx liby\ncloning: " + kUrl +
                             "l\nbuilding/installing: l\nbuilding/installing: a\n"
                             "install successful\n");
    EXPECT_EQ(err.str(), "");
    // A typed name whose clone is empty is asked of the RPC; below it, the
    // RPC's records give the bases to clone, the level's names asked at
    // once; a-dkms needs its sibling a, installed with it as a dependency.
    EXPECT_EQ(world.log,
              (Strings{"clone a-dkms", "remove a-dkms", "info a-dkms", "clone a", "-T libx liby",
                       "-Sp libx liby", "info libx liby", "clone l", "-Qq l", "-Qq a libx liby",
                       "build l --asdeps libx(dep) liby(dep)", "build a a-dkms a(dep)", "remove a",
                       "remove l"}));

    // Every package of the base is wanted: makepkg installs them itself.
    world.aur["a"] = srcinfo("a-dkms", {"depends = libx"});
    world.rpcPackages = {rpcPackage("a-dkms", "a"), rpcPackage("libx", "a-libs")};
    world.aur["a-libs"] = srcinfo("libx", {});
    install("a-dkms");
    EXPECT_EQ(logged("build"), (Strings{"build a-libs --asdeps", "build a"}));

    // What the base's clone builds or provides must be the name asked for.
    world.aur["a"] = srcinfo("a", {});
    install("a-dkms");
    EXPECT_EQ(err.str(), "error: a-dkms: the clone of a offers a 1-1\n");
    EXPECT_EQ(logged("build"), Strings{});
}

TEST_F(AurDeps, ANameThatOnlyAProviderHasIsBuiltFromItsOneProvider) {
    world.aur = {{"a", srcinfo("a", {"depends = libfoo.so>=2"})},
                 {"libfoo.so", std::nullopt},
                 {"foo-git", srcinfo("foo-git", {"provides = libfoo.so=2"})},
                 {"foo", srcinfo("foo", {"provides = libfoo.so=1"})}};
    world.rpcPackages = {rpcPackage("foo-git", "foo-git", {"libfoo.so"})};
    install();
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\naur dependencies: libfoo.so\ncloning: " + kUrl +
                             "foo-git\nbuilding/installing: foo-git\nbuilding/installing: a\n"
                             "install successful\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(logged("build"), (Strings{"build foo-git --asdeps", "build a"}));

    // Several: no guess, nothing built; they are listed.
    world.rpcPackages.push_back(rpcPackage("foo", "foo", {"libfoo.so"}));
    install();
    EXPECT_EQ(
        err.str(),
        "error: libfoo.so>=2, needed by a: several aur packages provide \"libfoo.so\": "
        "\"foo\", \"foo-git\"\n\ninstall one of them first:\n\tvelk install foo\n\tvelk install "
        "foo-git\n");
    EXPECT_EQ(logged("build"), Strings{});
    EXPECT_EQ(logged("remove"), (Strings{"remove a"}));

    // The version rules hold for what a provider offers.
    world.rpcPackages = {rpcPackage("foo", "foo", {"libfoo.so"})};
    install();
    EXPECT_EQ(err.str(),
              "error: libfoo.so>=2, needed by a: the clone of foo offers foo 1-1, "
              "libfoo.so=1\n");
}

TEST_F(AurDeps, ATypedNameTheAurDoesNotKnowEndsBeforeAnyBuild) {
    struct Case {
        const char* name;
        std::optional<std::string> rpcError;
        std::string err;
        Strings log;
    } cases[] = {
        {"typo",
         std::nullopt,
         "error: typo: not found in the aur\n",
         {"clone typo", "remove typo", "info typo", "provides typo", "-Sp typo", "similar typo"}},
        // Close names, closest first.
        {"lonly",
         std::nullopt,
         "error: lonly: not found in the aur\n\ndid you mean this?\n\tlonely\n\tonly\n",
         {"clone lonly", "remove lonly", "info lonly", "provides lonly", "-Sp lonly",
          "similar lonly"}},
        {"firefox",
         std::nullopt,
         "error: firefox: not found in the aur, but in the sync repositories: pacman -S "
         "firefox\n",
         {"clone firefox", "remove firefox", "info firefox", "provides firefox", "-Sp firefox"}},
        // The command is quoted for the shell, its name kept an operand.
        {"-x;y",
         std::nullopt,
         "error: -x;y: not found in the aur, but in the sync repositories: pacman -S -- '-x;y'\n",
         {"clone -x;y", "remove -x;y", "info -x;y", "provides -x;y", "-Sp -x;y"}},
        {"typo",
         "curl \"https://aur.archlinux.org/rpc/v5/info?arg[]=typo\" failed: Could not connect",
         "error: typo: curl \"https://aur.archlinux.org/rpc/v5/info?arg[]=typo\" failed: Could "
         "not connect\n",
         {"clone typo", "remove typo", "info typo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        world.aur = {{c.name, std::nullopt}};
        world.repos = {"firefox", "-x;y"};
        world.rpcError = c.rpcError;
        world.rpcPackages = {rpcPackage("lonely", "lonely"), rpcPackage("only", "only"),
                             rpcPackage("unrelated", "unrelated")};
        install(c.name);
        EXPECT_EQ(out.str(), "cloning: " + kUrl + c.name + "\n");
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(world.log, c.log);
    }
    // A dependency's lookup that fails names who needs it.
    world.aur = {{"a", srcinfo("a", {"depends = d"})}, {"d", std::nullopt}};
    world.rpcError = "curl \"u\" failed: Could not connect";
    install();
    // Said once; the clone, empty, is then asked of the RPC all the same.
    EXPECT_EQ(err.str(),
              "warning: cannot ask the aur's rpc, the clones tell what they need: curl \"u\" "
              "failed: Could not connect\nerror: d, needed by a: curl \"u\" failed: Could not "
              "connect\n");
}

TEST_F(AurDeps, APackageBuiltButNotInstalledIsKeptAndNamed) {
    world.aur = {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {})}};
    world.buildOutcomes["a"] = {BuildOutcome::Kind::NotInstalled, {"a-1-1-any.pkg.tar.zst"}, {}};
    install();
    EXPECT_EQ(out.str().find("install successful"), std::string::npos);
    EXPECT_EQ(err.str(),
              "warning: a was built but not installed; to install it: sudo pacman -U "
              "a-1-1-any.pkg.tar.zst\n"
              "warning: installed before the failure: b; to remove it: sudo pacman -Rns -- b\n");

    // A dependency's: with --asdeps, and nothing after it is built.
    world.buildOutcomes = {{"b",
                            {BuildOutcome::Kind::NotInstalled,
                             {"b-1-1-any.pkg.tar.zst", "/pkgdest/b-doc-1-1-any.pkg.tar.zst"},
                             {"\"b-x-1-1-any.pkg.tar.zst\": the working directory has a file "
                              "of that name"}}}};
    install();
    EXPECT_EQ(logged("build"), Strings{"build b --asdeps"});
    EXPECT_EQ(err.str(),
              "warning: b was built but not installed; to install it: sudo pacman -U --asdeps "
              "b-1-1-any.pkg.tar.zst /pkgdest/b-doc-1-1-any.pkg.tar.zst\n"
              "warning: kept the clone b: \"b-x-1-1-any.pkg.tar.zst\": the working directory has "
              "a file of that name; move what you need out of it, then remove it before the next "
              "install: rm -rf -- b\n");
}

// A hint is pasted into a shell: a file name that holds what the shell would
// read as more than a word is quoted.
TEST_F(AurDeps, AHintRunsExactlyItsCommandWhenPasted) {
    world.aur = {{"a", srcinfo("a", {})}};
    world.buildOutcomes["a"] = {
        BuildOutcome::Kind::NotInstalled, {"a-1-1-any.pkg.tar;touch${IFS}PWNED;.tar"}, {}};
    install();
    EXPECT_EQ(err.str(),
              "warning: a was built but not installed; to install it: sudo pacman -U "
              "'a-1-1-any.pkg.tar;touch${IFS}PWNED;.tar'\n");
}

TEST_F(AurDeps, KeysTheKeyringLacksEndItBeforeTheFirstBuild) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "validpgpkeys = K1", "validpgpkeys = K2"})},
                 {"b", srcinfo("b", {"validpgpkeys = K3\x1b[2J"})}};
    world.missingKeyring = {"K1", "K3\x1b[2J"};
    install();
    EXPECT_EQ(err.str(),
              "error: a: pgp key K1 is not in your keyring; to add it: gpg --recv-keys K1\n");
    EXPECT_EQ(logged("build"), Strings{});
    world.missingKeyring = {"K3\x1b[2J"};
    install();
    EXPECT_EQ(err.str(),
              "error: b: pgp key \"K3\\x1b[2J\" is not in your keyring; to add it: gpg "
              "--recv-keys $'K3\\x1b[2J'\n");
    EXPECT_EQ(logged("build"), Strings{});
}

namespace {

// Logs each batch of clones made together.
struct Batches : FakeWorld {
    std::vector<std::optional<CloneOutcome>> cloneAll(const Strings& names) override {
        std::string line = "together";
        for (const auto& n : names) line += " " + n;
        log.push_back(line);
        return FakeWorld::cloneAll(names);
    }
};

TEST(AurDepsLevels, ALevelBelowABaseTheRpcNamedIsAskedOnceAndClonedTogether) {
    Batches world;
    world.aur = {{"p", std::nullopt},
                 {"pb", srcinfo("pb", {"\npkgname = p", "depends = z1", "depends = z2>=1"})},
                 {"z1", srcinfo("z1", {})},
                 {"z2", srcinfo("z2", {"depends = z3"})},
                 {"z3", srcinfo("z3", {})}};
    world.rpcPackages = {rpcPackage("p", "pb")};
    support::Captured out, err;
    EXPECT_TRUE(cmd::aurdeps::install({"p"}, world, out, err));
    EXPECT_EQ(err.str(), "");
    Strings asked;
    for (const auto& entry : world.log)
        if (entry.rfind("together", 0) == 0 || entry[0] == '-' || entry.rfind("info", 0) == 0)
            asked.push_back(entry);
    EXPECT_EQ(asked, (Strings{"together p", "info p", "together pb", "-T z1 z2>=1", "-Sp z1 z2>=1",
                              "info z1 z2", "together z1 z2", "-T z3", "-Sp z3", "info z3",
                              "together z3", "-Qq z1 z2 z3"}));
    EXPECT_EQ(logged(world.log, "build"), (Strings{"build z1 --asdeps", "build z3 --asdeps",
                                                   "build z2 --asdeps", "build pb p"}));
}

TEST(AurDepsLevels, SeveralNamesAreOnePlanInstalledInTheirOrder) {
    FakeWorld world;
    world.aur = {{"a", srcinfo("a", {"depends = c"})},
                 {"b", srcinfo("b", {"depends = c"})},
                 {"c", srcinfo("c", {})}};
    support::Captured out, err;
    EXPECT_TRUE(cmd::aurdeps::install({"b", "a", "b"}, world, out, err));
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "b\ncloning: " + kUrl +
                             "a\naur dependencies: c\ncloning: " + kUrl +
                             "c\nbuilding/installing: c\nbuilding/installing: b\n"
                             "building/installing: a\ninstall successful\n");
    EXPECT_EQ(logged(world.log, "build"), (Strings{"build c --asdeps", "build b", "build a"}));
    EXPECT_EQ(logged(world.log, "-T"), Strings{"-T c"});

    // One that fails: nothing is built, and there is no success.
    world.aur.erase("b");
    world.log.clear();
    support::Captured out2, err2;
    EXPECT_FALSE(cmd::aurdeps::install({"a", "b"}, world, out2, err2));
    EXPECT_EQ(err2.str(), "git clone failed: exit status 128\nfatal: no b\n");
    EXPECT_EQ(logged(world.log, "build"), Strings{});
}

TEST(AurDepsLevels, AVersionedNeedOnAVcsBaseIsTakenByNameWithANote) {
    FakeWorld world;
    world.aur = {
        {"a", srcinfo("a", {"depends = v-git>=2"})},
        {"v-git", srcinfo("v-git", {"pkgver = 0.1", "source = git+https://example.org/v"})}};
    support::Captured out, err;
    EXPECT_TRUE(cmd::aurdeps::install({"a"}, world, out, err));
    EXPECT_EQ(err.str(),
              "note: v-git>=2, needed by a: the version of v-git is known only after its build, "
              "and pacman checks it then\n");
}

}  // namespace

namespace {

// Of a level cloned together, one that is not velk's own is left alone
// whichever failure comes first.
TEST(AurDepsLevels, AClonedLevelLeavesWhatIsNotVelksOwnAlone) {
    struct Together : FakeWorld {
        std::vector<std::optional<CloneOutcome>> cloneAll(const Strings& names) override {
            std::vector<std::optional<CloneOutcome>> got;
            for (const auto& n : names) got.push_back(clone(n));
            return got;
        }
    } world;
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = c"})}, {"c", srcinfo("c", {})}};
    world.unusable = {{"c", "cannot build in \"c\": it is owned by another user"}};
    support::Captured out, err;
    EXPECT_FALSE(cmd::aurdeps::install({"a"}, world, out, err));
    EXPECT_EQ(err.str(), "error: b, needed by a: git clone failed: exit status 128\nfatal: no b\n");
    EXPECT_EQ(logged(world.log, "remove"), (Strings{"remove a", "remove b"}));
}

}  // namespace

namespace {

// A name from the RPC becomes a URL and a directory only when the AUR could
// hold it: else nothing more is cloned.
TEST(AurDepsLevels, ANameFromTheRpcTheAurCannotHoldEndsItBeforeItsClone) {
    struct Case {
        cmd::rpc::Package record;
        std::string err;
    } cases[] = {
        {rpcPackage("p", "a#b"),
         "error: p: the aur's rpc answer names the invalid package base \"a#b\": the aur's names "
         "hold only a-z, 0-9 and @._+-\n"},
        {rpcPackage("p", "-x"),
         "error: p: the aur's rpc answer names the invalid package base \"-x\": it starts with "
         "\"-\" or \".\"\n"},
        {rpcPackage("p", "x.git"),
         "error: p: the aur's rpc answer names the invalid package base \"x.git\": git would "
         "clone it into a directory of another name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.base);
        FakeWorld world;
        world.aur = {{"p", std::nullopt}, {c.record.base, srcinfo("p", {})}};
        world.rpcPackages = {c.record};
        support::Captured out, err;
        EXPECT_FALSE(cmd::aurdeps::install({"p"}, world, out, err));
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(logged(world.log, "clone"), Strings{"clone p"});
    }
}

// Logs a level's questions as one entry, and when clones start and are
// waited for.
struct Pipelined : FakeWorld {
    LevelAnswers askLevel(const Strings& deps, const Strings& names) override {
        std::string line = "level";
        for (const auto& d : deps) line += " " + d;
        line += " |";
        for (const auto& n : names) line += " " + n;
        log.push_back(line);
        return World::askLevel(deps, names);
    }
    void startClones(const Strings& names) override {
        for (const auto& n : names) log.push_back("start " + n);
        World::startClones(names);
    }
    std::vector<Cloned> finishClones() override {
        log.push_back("finish");
        return World::finishClones();
    }
};

// Below the names typed, a level's names go to pacman and the RPC at once;
// the bases the records name clone while the next level is asked, and what
// their .SRCINFOs say is what is built: a dependency a .SRCINFO adds is
// resolved, one only its record had is never built.
TEST(AurDepsLevels, TheRecordsGiveTheNextLevelAndTheClonesWhatIsBuilt) {
    Pipelined world;
    world.aur = {{"a", srcinfo("a", {"depends = b"})},
                 {"b", srcinfo("b", {"depends = c", "depends = e"})},
                 {"c", srcinfo("c", {})},
                 {"d", srcinfo("d", {})},
                 {"e", srcinfo("e", {})}};
    cmd::rpc::Package b = rpcPackage("b", "b");
    b.depends = {"c", "d", "r"};
    world.rpcPackages = {b, rpcPackage("c", "c"), rpcPackage("d", "d")};
    world.repos = {"r"};
    support::Captured out, err;
    EXPECT_TRUE(cmd::aurdeps::install({"a"}, world, out, err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(),
              withUrl("cloning: a\naur dependencies: b\ncloning: b\naur dependencies: c d\n"
                      "cloning: c\ncloning: d\naur dependencies: e\ncloning: e\n") +
                  "building/installing: c\nbuilding/installing: e\nbuilding/installing: b\n"
                  "building/installing: a\ninstall successful\n");
    Strings steps;
    for (const auto& entry : world.log)
        if (entry.rfind("build", 0) != 0 && entry.rfind("remove", 0) != 0 &&
            entry.rfind("-Qq", 0) != 0)
            steps.push_back(entry);
    // b starts to clone before the level its record gives is asked, and is
    // waited for only once no record names more; then e, which only b's
    // .SRCINFO has, is asked and, unknown to the RPC, cloned by its name.
    EXPECT_EQ(steps, (Strings{"clone a",
                              "level b |",
                              "-T b",
                              "-Sp b",
                              "info b",
                              "start b",
                              "level c d r | c d r",
                              "-T c d r",
                              "-Sp c d r",
                              "info c d r",
                              "start c",
                              "start d",
                              "finish",
                              "clone b",
                              "clone c",
                              "clone d",
                              "level e | e",
                              "-T e",
                              "-Sp e",
                              "info e",
                              "provides e",
                              "clone e"}));
    EXPECT_EQ(logged(world.log, "build"),
              (Strings{"build c --asdeps", "build e --asdeps", "build b --asdeps", "build a"}));
}

}  // namespace

namespace {

cmd::rpc::Package risky(const std::string& name, bool orphaned, std::optional<long long> outOfDate,
                        std::optional<long long> submitted) {
    cmd::rpc::Package p = rpcPackage(name, name);
    p.orphaned = orphaned;
    p.outOfDate = outOfDate;
    p.firstSubmitted = submitted;
    return p;
}

// Each base of the plan is asked of the RPC once, in one request, after every
// check and before the first build: one line for each that raises a warning.
TEST_F(AurDeps, WhatTheAurSaysOfEachBaseIsToldBeforeTheFirstBuild) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = c"})},
                 {"b", srcinfo("b", {})},
                 {"c", srcinfo("c", {})}};
    world.rpcPackages = {risky("a", false, std::nullopt, kNow - 20 * kDay),
                         risky("b", true, kNow - 3 * kDay, kNow - 2 * kDay),
                         risky("c", false, std::nullopt, kNow - 13 * kDay)};
    EXPECT_TRUE(install());
    // b and c have the records that found them a level below a; a is asked.
    EXPECT_EQ(world.recordsAsked, Strings{"0 builds before: a"});
    EXPECT_EQ(err.str(),
              "warning: b: no maintainer, flagged out of date on 2027-01-02, first submitted on "
              "2027-01-03; read its files before it is built: "
              "https://aur.archlinux.org/cgit/aur.git/tree/?h=b\n"
              "warning: c: first submitted on 2026-12-23; read its files before it is built: "
              "https://aur.archlinux.org/cgit/aur.git/tree/?h=c\n");

    // The RPC cannot be asked: one warning, and the install goes on.
    world.recordsError = "curl \"u\" failed: Could not connect";
    EXPECT_TRUE(install());
    EXPECT_EQ(err.str(),
              "warning: cannot ask the aur whether the packages have a maintainer, are flagged "
              "out of date or are new: curl \"u\" failed: Could not connect\n");
    EXPECT_EQ(logged("build").size(), 3U);

    // A check that fails: nothing is asked.
    world.recordsAsked.clear();
    world.aur["c"] = srcinfo("c", {"arch = aarch64"});
    EXPECT_FALSE(install());
    EXPECT_EQ(world.recordsAsked, Strings{});
}

// The records that resolution got from the RPC are not asked for again.
TEST_F(AurDeps, ABaseNamedByTheRpcIsNotAskedAgain) {
    world.aur = {{"a", srcinfo("a", {"depends = libx"})},
                 {"libx", std::nullopt},
                 {"l", srcinfo("l", {"\npkgname = libx"})}};
    cmd::rpc::Package libx = rpcPackage("libx", "l");
    libx.orphaned = true;
    world.rpcPackages = {libx};
    EXPECT_TRUE(install());
    EXPECT_EQ(world.recordsAsked, Strings{"0 builds before: a"});
    EXPECT_EQ(err.str(),
              "warning: l: no maintainer; read its files before it is built: "
              "https://aur.archlinux.org/cgit/aur.git/tree/?h=l\n");
}

// After the success line, the packages that the install left as orphans,
// with the command that removes them; nothing when pacman cannot tell.
TEST_F(AurDeps, TheNewOrphansAreNamedAfterTheSuccessLine) {
    world.aur = {{"a", srcinfo("a", {})}};
    const std::string success = "building/installing: a\ninstall successful\n";
    struct Case {
        std::vector<WorldReply<Strings>> answers;
        std::string after;  // what follows the success line
    } cases[] = {
        {{{{"x"}, std::nullopt}, {{"x", "cmake", "ninja"}, std::nullopt}},
         "new orphans: cmake ninja; to remove them: sudo pacman -Rns -- cmake ninja\n"},
        {{{{}, std::nullopt}, {{"e"}, std::nullopt}},
         "new orphan: e; to remove it: sudo pacman -Rns -- e\n"},
        {{{{"x"}, std::nullopt}, {{"x"}, std::nullopt}}, ""},
        {{{{}, "pacman -Qdtq failed"}, {{"e"}, std::nullopt}}, ""},
        {{{{}, std::nullopt}, {{}, "pacman -Qdtq failed"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        world.orphanAnswers = c.answers;
        EXPECT_TRUE(install());
        EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\n" + success + c.after);
        EXPECT_EQ(err.str(), "");
    }
    // A failed install says nothing of them.
    world.orphanAnswers = cases[1].answers;
    world.failingBuilds = {"a"};
    EXPECT_FALSE(install());
    EXPECT_EQ(out.str(), "cloning: " + kUrl + "a\nbuilding/installing: a\n");
}

// A failed build: what was installed before it (of b, only the package
// needed), and when sudo could not ask for its password, the command to run
// on a terminal.
TEST_F(AurDeps, AFailedBuildNamesWhatWasInstalledAndTheNextStep) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = c"})},
                 {"b", srcinfo("b", {"\npkgname = b-libs"})},
                 {"c", srcinfo("c", {})}};
    const std::string kept =
        "warning: a was built but not installed; to install it: sudo pacman -U a.pkg.tar\n";
    const std::string before =
        "warning: installed before the failure: b c; to remove them: sudo pacman -Rns -- b c\n";
    const std::string sudo =
        "error: sudo cannot ask for a password without a terminal; run this on a terminal: "
        "velk install a\n";
    struct Case {
        BuildOutcome outcome;
        bool terminal;
        std::string err;
    } cases[] = {
        {{BuildOutcome::Kind::Failed, {}, {}, false}, false, before},
        {{BuildOutcome::Kind::NotInstalled, {"a.pkg.tar"}, {}, true}, true, kept + before},
        {{BuildOutcome::Kind::NotInstalled, {"a.pkg.tar"}, {}, true}, false, kept + sudo + before},
        {{BuildOutcome::Kind::NotInstalled, {"a.pkg.tar"}, {}, false}, false, kept + before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        world.buildOutcomes = {{"a", c.outcome}};
        world.terminal = c.terminal;
        EXPECT_FALSE(install());
        EXPECT_EQ(err.str(), c.err);
    }
    // The first build: nothing was installed before it; a name typed that
    // begins with a dash is no option of the command.
    world.aur = {{"-x", std::nullopt}};  // a PKGBUILD, no .SRCINFO
    world.pkgbuildOnly = {"-x"};
    world.buildOutcomes = {{"-x", {BuildOutcome::Kind::NotInstalled, {}, {}, true}}};
    EXPECT_FALSE(install("-x"));
    EXPECT_EQ(err.str(),
              "error: -x was built, but its package files were not found\n"
              "error: sudo cannot ask for a password without a terminal; run this on a terminal: "
              "velk install -- -x\n");
}

}  // namespace
