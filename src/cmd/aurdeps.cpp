#include "cmd/aurdeps.hpp"

#include <time.h>

#include "cmd/advice.hpp"
#include "cmd/build.hpp"
#include "cmd/check.hpp"
#include "cmd/resolve.hpp"

namespace cmd::aurdeps {

namespace {

// Every check of the plan, in the order a user would fix them; the build
// order, or nullopt after the first failure's line.
std::optional<std::vector<std::string>> checked(const Plan& plan, World& world, cli::Output& err) {
    auto fail = [&](const std::string& why) {
        err << "error: " << why << '\n';
        return std::nullopt;
    };
    check::Order order = check::order(plan);
    if (order.error) return fail(*order.error);
    std::vector<std::string> notes;
    const auto compare = [&](const std::string& a, const std::string& b) {
        return world.compareVersions(a, b);
    };
    if (auto why = check::fit(plan, compare, notes)) return fail(*why);
    for (const std::string& note : notes) err << "note: " << note << '\n';
    if (auto why = check::architecture(plan)) return fail(*why);
    if (auto why = check::innerConflicts(plan)) return fail(*why);
    if (const auto names = check::conflicts(plan); !names.empty()) {
        auto installed = world.installedAsThemselves(names);
        if (installed.error)
            return fail("cannot tell which packages are installed: " + *installed.error);
        std::vector<std::string> warnings;
        if (auto why = check::installedConflicts(plan, installed.value, warnings))
            return fail(*why);
        for (const std::string& w : warnings) err << "warning: " << w << '\n';
    }
    // makepkg checks the signatures of a base's sources only when its turn
    // comes, after what comes before it was built and installed as root.
    // Where gpg cannot tell, makepkg will.
    if (const auto keys = check::keys(plan); !keys.empty()) {
        auto missing = world.missingKeys(keys);
        if (missing.error)
            err << "warning: cannot check the pgp keys: " << *missing.error << '\n';
        else if (auto why = check::keysPresent(plan, missing.value))
            return fail(*why);
    }
    return std::move(order.bases);
}

}  // namespace

std::vector<std::optional<CloneOutcome>> World::cloneAll(const std::vector<std::string>& names) {
    std::vector<std::optional<CloneOutcome>> got(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        got[i] = clone(names[i]);
        if (got[i]->kind != CloneOutcome::Kind::Cloned) break;
    }
    return got;
}

long long World::now() {
    return static_cast<long long>(time(nullptr));
}

bool install(const std::vector<std::string>& targets, World& world, cli::Output& out,
             cli::Output& err) {
    // The orphans before anything is installed, against those after the
    // last build; without an answer before, nothing is said of them.
    const auto orphansBefore = world.orphans();
    std::vector<std::string> clones;
    bool built = false;
    if (const auto plan = resolve(targets, world, out, err, clones))
        if (const auto order = checked(*plan, world, err))
            built = buildAll(*plan, *order, world, out, err);
    for (const std::string& name : clones)
        if (auto failure = world.remove(name))
            err << "warning: failed to remove " << srcinfo::shown(name) << ": " << *failure << '\n';
    // A stop that came after the last build still stops the install.
    if (!built || world.stopping()) return false;
    out << "install successful\n";
    if (!orphansBefore.error) {
        const auto orphansAfter = world.orphans();
        if (!orphansAfter.error)
            out << advice::orphansLine(orphansBefore.value, orphansAfter.value);
    }
    return true;
}

}  // namespace cmd::aurdeps
