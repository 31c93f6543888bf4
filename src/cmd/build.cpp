#include "cmd/build.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/advice.hpp"
#include "cmd/report.hpp"
#include "cmd/rescue.hpp"

namespace cmd::aurdeps {

namespace {

using srcinfo::shown;

// How the base `b` is installed: makepkg -si for all it builds (`only`
// empty), or those packages.
struct Way {
    bool asDependency = false;  // makepkg -si --asdeps, or the hint's --asdeps
    std::vector<Member> only;
};

Way way(const PlanBase& b, const std::string& arch, const std::set<std::string>& installed) {
    if (b.all || !b.info) return {};
    const auto keepsReason = [&](const std::string& p) { return installed.count(p) != 0; };
    Way w;
    for (const std::string& pkg : toInstall(b, arch))
        w.only.push_back({pkg, !typedPackage(b, pkg) && !keepsReason(pkg)});
    const bool allDeps =
        std::all_of(w.only.begin(), w.only.end(), [](const Member& m) { return m.asDependency; });
    const bool noDeps =
        std::none_of(w.only.begin(), w.only.end(), [](const Member& m) { return m.asDependency; });
    w.asDependency = allDeps;
    // Every package it builds, all with one reason: as makepkg -si installs them.
    if (w.only.size() == packageNames(*b.info).size() && (allDeps || noDeps)) w.only.clear();
    return w;
}

// What the AUR says of each base of `plan` (advice::riskWarnings), from
// the records that resolution got and one info request (as few as the
// URL allows) for the bases without one, each asked by its first package.
std::string risks(const Plan& plan, World& world) {
    std::vector<std::string> bases, names;
    std::vector<rpc::Package> records;
    for (const PlanBase& b : plan.bases) {
        bases.push_back(b.name);
        if (b.record) {
            records.push_back(*b.record);
            continue;
        }
        const std::vector<std::string> pkgs =
            b.info ? packageNames(*b.info) : std::vector<std::string>{};
        names.push_back(pkgs.empty() ? b.name : pkgs.front());
    }
    if (!names.empty()) {
        auto asked = world.aurRecords(names);
        if (asked.error) return advice::riskUnknown(*asked.error);
        records.insert(records.end(), asked.value.begin(), asked.value.end());
    }
    return advice::riskWarnings(world.aurUrl(), bases, records, world.now());
}

// The packages that building `b` the way `w` installed.
std::vector<std::string> installedBy(const PlanBase& b, const Way& w) {
    std::vector<std::string> names;
    for (const Member& m : w.only) names.push_back(m.name);
    if (w.only.empty() && b.info) names = packageNames(*b.info);
    if (names.empty()) names.push_back(b.name);
    return names;
}

// The command that installs the names typed again: "velk install NAME...".
std::vector<std::string> again(const Plan& plan) {
    std::vector<std::string> words = {"velk", "install"};
    const bool option = std::any_of(plan.typed.begin(), plan.typed.end(),
                                    [](const std::string& t) { return t.rfind('-', 0) == 0; });
    if (option) words.emplace_back("--");
    words.insert(words.end(), plan.typed.begin(), plan.typed.end());
    return words;
}

}  // namespace

bool buildAll(const Plan& plan, const std::vector<std::string>& order, World& world,
              cli::Output& out, cli::Output& err) {
    for (const std::string& name : order) {
        if (auto why = world.buildRefused(name)) {
            err << "error: " << *why << '\n';
            return false;
        }
    }
    // --asdeps would also turn a package that the user installed
    // explicitly, and that is only rebuilt here, into a dependency, and so
    // an orphan to be cleaned away later: one installed as itself (not only
    // through a provider) keeps its reason. One question for them all.
    std::vector<std::string> names;
    for (const PlanBase& b : plan.bases)
        if (!b.all)
            for (const std::string& pkg : toInstall(b, plan.arch))
                if (!typedPackage(b, pkg)) names.push_back(pkg);
    auto installed =
        names.empty() ? WorldReply<std::vector<std::string>>{} : world.installedAsThemselves(names);
    if (installed.error) {
        err << "error: cannot tell which packages are installed: " << *installed.error << '\n';
        return false;
    }
    const std::set<std::string> themselves(installed.value.begin(), installed.value.end());
    std::map<std::string, const PlanBase*> bases;
    for (const PlanBase& b : plan.bases) bases[b.name] = &b;
    if (world.stopping()) return false;
    // After the lines of the plan, before the first build's, on a terminal
    // that both streams share.
    out.flush();
    err << risks(plan, world);
    err.flush();
    std::vector<std::string> done;  // the packages installed so far
    for (const std::string& name : order) {
        if (world.stopping()) return false;
        out << "building/installing: " << shown(name) << '\n';
        out.flush();
        err.flush();
        const Way w = way(*bases.at(name), plan.arch, themselves);
        const BuildOutcome built = world.build(name, w.asDependency, w.only);
        if (built.kind == BuildOutcome::Kind::Installed) {
            const std::vector<std::string> by = installedBy(*bases.at(name), w);
            done.insert(done.end(), by.begin(), by.end());
            continue;
        }
        if (!built.files.empty()) {
            err << "warning: " << shown(name) << " was built but not installed; to install it: "
                << rescue::installCommand(built.files, w.asDependency) << '\n';
        }
        if (built.kind == BuildOutcome::Kind::NotInstalled && built.files.empty() &&
            built.problems.empty())
            err << "error: " << shown(name) << " was built, but its package files were not "
                << "found\n";
        for (const std::string& problem : built.problems) err << advice::keptClone(name, problem);
        // sudo asks for its password on the terminal; without one, it can
        // only fail. Told where that is the likely cause.
        if (built.installFailed && !world.inputIsTerminal())
            err << advice::sudoNeedsTerminal(again(plan));
        if (!world.stopping()) err << advice::installedBeforeFailure(done);
        return false;
    }
    return true;
}

}  // namespace cmd::aurdeps
