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
    for (const std::string& name : order) {
        if (world.stopping()) return false;
        out << "building/installing: " << shown(name) << '\n';
        out.flush();
        err.flush();
        const Way w = way(*bases.at(name), plan.arch, themselves);
        const BuildOutcome built = world.build(name, w.asDependency, w.only);
        if (built.kind == BuildOutcome::Kind::Installed) continue;
        if (!built.files.empty()) {
            err << "warning: " << shown(name) << " was built but not installed; to install it: "
                << rescue::installCommand(built.files, w.asDependency) << '\n';
        }
        if (built.kind == BuildOutcome::Kind::NotInstalled && built.files.empty() &&
            built.problems.empty())
            err << "error: " << shown(name) << " was built, but its package files were not "
                << "found\n";
        for (const std::string& problem : built.problems) err << advice::keptClone(name, problem);
        return false;
    }
    return true;
}

}  // namespace cmd::aurdeps
