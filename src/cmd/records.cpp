// What the walk asks of the RPC: the bases of names whose clone held no
// PKGBUILD, a name's one provider, the dependencies a record gives, and the
// check that every name from outside is one the AUR can hold.
#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/advice.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/walk.hpp"

namespace cmd::aurdeps::walk {

using srcinfo::shown;

std::optional<std::string> nameProblem(const std::string& name) {
    if (auto problem = aurNameProblem(name)) return problem;
    return packageNameProblem(name);
}

rpc::Package recordOf(const rpc::Found& found) {
    rpc::Package record;
    static_cast<rpc::Found&>(record) = found;
    return record;
}

std::optional<std::vector<Wanted>> Walk::locate(std::vector<Wanted>& empty) {
    std::vector<std::string> names;
    for (const Wanted& w : empty) names.push_back(w.name);
    auto info = world_.aurInfo(names);
    if (info.error) return fail(empty.front(), *info.error);
    // Unknown names are simply not in the answer.
    std::map<std::string, const rpc::Package*> byName;
    for (const rpc::Package& p : info.value) byName.emplace(p.name, &p);
    std::vector<Wanted> bases;
    for (Wanted& w : empty) {
        std::optional<rpc::Package> record;
        if (const auto p = byName.find(w.name); p != byName.end()) {
            if (!nameFromRpc(w, *p->second)) return std::nullopt;
            record = *p->second;
        } else {
            auto provider = provide(w);
            if (!provider) return std::nullopt;
            record = recordOf(*provider);
        }
        const std::string& base = record->base;
        if (base == w.name) return fail(w, "the aur's repository of " + shown(base) + " is empty");
        via_[w.name] = base;
        if (PlanBase* b = inPlan(base)) {
            attach(*b, w.needs);
        } else if (Wanted* other = pending(bases, base)) {
            other->needs.insert(other->needs.end(), w.needs.begin(), w.needs.end());
        } else {
            bases.push_back({base, std::move(w.needs), std::move(record)});
        }
    }
    return bases;
}

bool Walk::oneProvider(const Wanted& w, std::optional<rpc::Found>& one) {
    auto found = world_.aurProviders(w.name);
    if (found.error) return failNeed(w.needs.front(), *found.error);
    auto pick = rpc::pickProvider(w.name, found.value);
    if (pick.error)
        return failNeed(w.needs.front(),
                        *pick.error + advice::providerChoice(rpc::sortedNames(found.value)));
    if (pick.value && !nameFromRpc(w, *pick.value)) return false;
    one = std::move(pick.value);
    return true;
}

std::optional<rpc::Found> Walk::provide(const Wanted& w) {
    std::optional<rpc::Found> one;
    if (!oneProvider(w, one)) return std::nullopt;
    if (one) return one;
    if (!typedByName(w)) return fail(w, kNotFound);
    auto repos = world_.notInRepositories({w.name});
    if (repos.error) return fail(w, *repos.error);
    if (!repos.value.empty())
        return fail(w, "not found in the aur" + advice::didYouMean(rpc::closeNames(
                                                    w.name, world_.aurSimilar(w.name).value)));
    return fail(w, "not found in the aur, but in the sync repositories: " +
                       base::shellCommand({"pacman", "-S"}, {w.name}));
}

bool Walk::nameFromRpc(const Wanted& w, const rpc::Found& p) {
    for (const std::string* name : {&p.name, &p.base})
        if (auto problem = nameProblem(*name)) {
            fail(w, "the aur's rpc answer names the invalid package " +
                        std::string(name == &p.base ? "base " : "") + base::quote(*name) + ": " +
                        *problem);
            return false;
        }
    return true;
}

void Walk::mergeRecord(Wanted& w, const rpc::Package& more) {
    rpc::Package& r = *w.record;
    r.depends.insert(r.depends.end(), more.depends.begin(), more.depends.end());
    r.makeDepends.insert(r.makeDepends.end(), more.makeDepends.begin(), more.makeDepends.end());
    r.checkDepends.insert(r.checkDepends.end(), more.checkDepends.begin(), more.checkDepends.end());
}

std::vector<std::string> Walk::recordDependencies(const Wanted& w) {
    const rpc::Package& r = *w.record;
    std::vector<std::string> deps;
    std::set<std::string> seen;
    for (const auto* list : {&r.depends, &r.makeDepends, &r.checkDepends})
        for (const std::string& raw : *list) {
            const srcinfo::Dependency d = srcinfo::splitDependency(raw);
            if (!d.valid() || nameProblem(d.name)) continue;
            if (d.name == r.name || d.name == w.name ||
                std::find(r.provides.begin(), r.provides.end(), d.name) != r.provides.end())
                continue;
            if (seen.insert(d.text()).second) deps.push_back(d.text());
        }
    return deps;
}

}  // namespace cmd::aurdeps::walk
