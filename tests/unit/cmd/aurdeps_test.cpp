// Resolving and building AUR dependencies against a recorded fake of git,
// pacman, makepkg and the file system.
#include "cmd/aurdeps.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "support/ostream_output.hpp"

namespace {

using namespace cmd::aurdeps;
using Strings = std::vector<std::string>;

// A .SRCINFO of one package with the given fields in its pkgbase section.
std::string srcinfo(const std::string& name, const Strings& fields) {
    std::string s = "pkgbase = " + name + "\n\tpkgver = 1\n";
    for (const auto& f : fields) s += "\t" + f + "\n";
    return s + "\npkgname = " + name + "\n";
}

class FakeWorld : public World {
public:
    // The AUR: name -> .SRCINFO; nullopt is the empty repository the AUR
    // serves for an unknown name. A name not here fails to clone.
    std::map<std::string, std::optional<std::string>> aur;
    std::set<std::string> installed;             // dependency strings pacman -T satisfies
    std::set<std::string> repos;                 // dependency strings pacman -Sp finds
    std::map<std::string, std::string> refused;  // name -> why it is not cloned
    std::set<std::string> failingBuilds;
    std::set<std::string> failingRemovals;
    std::string stopAfterBuild;  // a build after which velk is told to stop
    bool stopped = false;
    Strings log;

    std::string architecture() override { return "x86_64"; }
    std::optional<std::string> cloneRefused(const std::string& name) override {
        if (!refused.count(name)) return std::nullopt;
        return refused.at(name);
    }
    std::optional<std::string> clone(const std::string& name) override {
        log.push_back("clone " + name);
        if (!aur.count(name)) return "git clone failed: exit status 128\nfatal: no " + name;
        return std::nullopt;
    }
    Answer<std::optional<std::string>> readSrcinfo(const std::string& name) override {
        return {aur.at(name), std::nullopt};
    }
    Answer<Strings> unsatisfied(const Strings& deps) override {
        std::string line = "-T";
        Strings missing;
        for (const auto& d : deps) {
            line += " " + d;
            if (!installed.count(d)) missing.push_back(d);
        }
        log.push_back(line);
        return {missing, std::nullopt};
    }
    Answer<bool> inRepositories(const std::string& dep) override {
        log.push_back("-Sp " + dep);
        return {repos.count(dep) > 0, std::nullopt};
    }
    bool build(const std::string& name) override {
        log.push_back("build " + name);
        if (name == stopAfterBuild) stopped = true;
        return !failingBuilds.count(name);
    }
    bool stopping() override { return stopped; }
    std::optional<std::string> remove(const std::string& name) override {
        log.push_back("remove " + name);
        if (failingRemovals.count(name)) return "unlinkat " + name + "/x: permission denied";
        return std::nullopt;
    }
};

class AurDeps : public ::testing::Test {
protected:
    FakeWorld world;
    support::Captured out, err;

    Plan resolve() { return cmd::aurdeps::resolve("a", world, out, err); }
};

const std::string kUrl = "https://aur.archlinux.org/";

TEST_F(AurDeps, ClonesEachOnceDepthFirstAndOrdersDependenciesFirst) {
    // a needs b and d; b needs d (shared), e (a make dependency) and c (in
    // the repositories); i is installed.
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = i", "depends_x86_64 = d"})},
                 {"b", srcinfo("b", {"depends = d>=2", "depends = c", "makedepends = e"})},
                 {"d", srcinfo("d", {})},
                 {"e", srcinfo("e", {"depends_aarch64 = nowhere"})}};
    world.installed = {"i"};
    world.repos = {"c"};
    Plan plan = resolve();
    EXPECT_TRUE(plan.ok);
    EXPECT_EQ(plan.order, (Strings{"d", "e", "b"}));
    EXPECT_EQ(plan.clones, (Strings{"b", "e", "d"}));
    EXPECT_EQ(out.str(), "aur dependencies: b d\ncloning: " + kUrl +
                             "b\naur dependencies: e\ncloning: " + kUrl + "e\ncloning: " + kUrl +
                             "d\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(world.log, (Strings{"-T b i d", "-Sp b", "-Sp d", "clone b", "-T d>=2 c e",
                                  "-Sp d>=2", "-Sp c", "-Sp e", "clone e", "clone d"}));

    world.log.clear();
    EXPECT_TRUE(buildAll(plan, world, out, err));
    removeClones(plan, world, err);
    EXPECT_EQ(world.log,
              (Strings{"build d", "build e", "build b", "remove b", "remove e", "remove d"}));
}

TEST_F(AurDeps, NothingFromTheAurChangesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> srcinfo;
        Strings log;
    } cases[] = {
        {"no .SRCINFO", std::nullopt, {}},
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
        world.aur = {{"a", c.srcinfo}};
        world.installed = {"i"};
        world.repos = {"r>=1"};
        world.log.clear();
        Plan plan = resolve();
        EXPECT_TRUE(plan.ok) << c.what;
        EXPECT_EQ(plan.order, Strings{}) << c.what;
        EXPECT_EQ(plan.clones, Strings{}) << c.what;
        EXPECT_EQ(world.log, c.log) << c.what;
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

TEST_F(AurDeps, StopsBeforeAnyBuildWithOneErrorNamingTheDependencyAndItsDependent) {
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> aur;
        std::string err;
        Strings clones;  // what is left to remove: only clones that worked
    } cases[] = {
        {"not in the aur",
         {{"a", srcinfo("a", {"depends = b"})},
          {"b", srcinfo("b", {"depends = x>=2"})},
          {"x", std::nullopt}},
         "error: x>=2, needed by b: found neither in the sync repositories nor in the aur\n",
         {"b", "x"}},
        {"a clone that fails",
         {{"a", srcinfo("a", {"depends = b", "depends = d"})}, {"b", srcinfo("b", {})}},
         "error: d, needed by a: git clone failed: exit status 128\nfatal: no d\n",
         {"b"}},
        {"a cycle through the target",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {"makedepends = a>1"})}},
         "error: a>1, needed by b: dependency cycle a -> b -> a\n",
         {"b"}},
        {"a cycle below it",
         {{"a", srcinfo("a", {"depends = b"})},
          {"b", srcinfo("b", {"depends = c"})},
          {"c", srcinfo("c", {"checkdepends = b"})}},
         "error: b, needed by c: dependency cycle b -> c -> b\n",
         {"b", "c"}},
        {"a name of two components",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {"depends = ../x"})}},
         "error: invalid package name \"../x\", needed by b: must be a single path component\n",
         {"b"}},
        {"a name that git would clone elsewhere",
         {{"a", srcinfo("a", {"depends = x.git>=1"})}},
         "error: invalid package name \"x.git\", needed by a: git would clone it into a directory "
         "of another name\n",
         {}},
        {"a version constraint pacman does not know",
         {{"a", srcinfo("a", {"depends = x=>1"})}},
         "error: invalid dependency \"x=>1\", needed by a: expected a name, or a name, one of <, "
         "<=, =, >=, > and a version\n",
         {}},
        {"a .SRCINFO that is not one",
         {{"a", srcinfo("a", {"depends = b"})}, {"b", "pkgbase = b\n\tdepends\n"}},
         "error: b/.SRCINFO line 2: expected KEY = VALUE\n",
         {"b"}},
    };
    for (const auto& c : cases) {
        world.aur = c.aur;
        world.log.clear();
        err.str("");
        Plan plan = resolve();
        EXPECT_FALSE(plan.ok) << c.what;
        EXPECT_EQ(plan.order, Strings{}) << c.what;
        EXPECT_EQ(plan.clones, c.clones) << c.what;
        EXPECT_EQ(err.str(), c.err) << c.what;
        for (const auto& entry : world.log) EXPECT_NE(entry.rfind("build", 0), 0u) << c.what;
    }
}

// A clone that is refused before git starts (an entry of the name is in the
// way, or velk is stopping) gets no "cloning:" line.
TEST_F(AurDeps, ARefusedCloneIsNotAnnounced) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = d"})}, {"b", srcinfo("b", {})}};
    world.refused = {{"d", "cannot clone into \"d\": it is an empty directory"}};
    Plan plan = resolve();
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.clones, Strings{"b"});
    EXPECT_EQ(out.str(), "aur dependencies: b d\ncloning: " + kUrl + "b\n");
    EXPECT_EQ(err.str(),
              "error: d, needed by a: cannot clone into \"d\": it is an empty directory\n");
    EXPECT_EQ(world.log, (Strings{"-T b d", "-Sp b", "-Sp d", "clone b"}));
}

TEST_F(AurDeps, AFailedBuildStopsEverythingAfterIt) {
    world.aur = {{"a", srcinfo("a", {"depends = b", "depends = e"})},
                 {"b", srcinfo("b", {"depends = d"})},
                 {"d", srcinfo("d", {})},
                 {"e", srcinfo("e", {})}};
    world.failingBuilds = {"d"};
    world.failingRemovals = {"b"};
    Plan plan = resolve();
    ASSERT_TRUE(plan.ok);
    out.str("");
    world.log.clear();
    EXPECT_FALSE(buildAll(plan, world, out, err));
    EXPECT_EQ(out.str(), "building/installing: d\n");
    removeClones(plan, world, err);
    EXPECT_EQ(world.log, (Strings{"build d", "remove b", "remove d", "remove e"}));
    EXPECT_EQ(err.str(), "warning: failed to remove b: unlinkat b/x: permission denied\n");
}

// A stop (TERM, HUP, an interrupt between two tools) during a build lets
// no further build start, nor announce itself.
TEST_F(AurDeps, NoBuildStartsOnceVelkIsStopping) {
    world.aur = {{"a", srcinfo("a", {"depends = b"})},
                 {"b", srcinfo("b", {"depends = d"})},
                 {"d", srcinfo("d", {})}};
    world.stopAfterBuild = "d";
    Plan plan = resolve();
    ASSERT_TRUE(plan.ok);
    out.str("");
    world.log.clear();
    EXPECT_FALSE(buildAll(plan, world, out, err));
    EXPECT_EQ(out.str(), "building/installing: d\n");
    EXPECT_EQ(world.log, Strings{"build d"});
}

TEST_F(AurDeps, MachineFailuresAreErrorsOfThePackageBeingChecked) {
    struct Broken : FakeWorld {
        bool failT = false;
        Answer<std::optional<std::string>> readSrcinfo(const std::string& name) override {
            if (name == "b") return {std::nullopt, "permission denied"};
            return FakeWorld::readSrcinfo(name);
        }
        Answer<Strings> unsatisfied(const Strings& deps) override {
            if (failT) return {{}, "pacman -T failed: exec: \"pacman\": not found\n"};
            return FakeWorld::unsatisfied(deps);
        }
        Answer<bool> inRepositories(const std::string&) override {
            return {false, "pacman -Sp failed: signal: interrupt\n"};
        }
    } broken;
    broken.aur = {{"a", srcinfo("a", {"depends = b"})}, {"b", srcinfo("b", {})}};
    broken.failT = true;
    EXPECT_FALSE(cmd::aurdeps::resolve("a", broken, out, err).ok);
    broken.failT = false;
    EXPECT_FALSE(cmd::aurdeps::resolve("a", broken, out, err).ok);
    broken.aur["a"] = std::nullopt;
    EXPECT_FALSE(cmd::aurdeps::resolve("b", broken, out, err).ok);
    EXPECT_EQ(err.str(),
              "error: cannot check the dependencies of a: pacman -T failed: exec: \"pacman\": not "
              "found\n\n"
              "error: cannot check the dependencies of a: pacman -Sp failed: signal: interrupt\n\n"
              "error: cannot read b/.SRCINFO: permission denied\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
