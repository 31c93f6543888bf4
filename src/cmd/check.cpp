#include "cmd/check.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/report.hpp"

namespace cmd::aurdeps::check {

namespace {

using srcinfo::shown;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool meets(int cmp, const std::string& op) {
    if (op == "<") return cmp < 0;
    if (op == "<=") return cmp <= 0;
    if (op == "=") return cmp == 0;
    if (op == ">=") return cmp >= 0;
    return cmp > 0;  // ">"
}

// A package to install, and its base.
struct Installed {
    const PlanBase* base;
    std::string name;
};

std::vector<Installed> installing(const Plan& plan) {
    std::vector<Installed> all;
    for (const PlanBase& b : plan.bases)
        for (std::string& pkg : toInstall(b, plan.arch)) all.push_back({&b, std::move(pkg)});
    return all;
}

// "PKG, needed by BY" for the first need that `pkg` of `b` meets; "PKG"
// for one typed or brought in by a sibling.
std::string who(const PlanBase& b, const std::string& pkg) {
    for (const Need& n : b.needs)
        if (n.package == pkg) return needed(pkg, n.by);
    return shown(pkg);
}

std::string offered(const std::vector<srcinfo::Offer>& offers) {
    std::string what;
    for (const srcinfo::Offer& o : offers) {
        if (!what.empty()) what += ", ";
        if (o.provided)
            what += shown(o.name + (o.version ? "=" + *o.version : ""));
        else
            what += shown(o.name) + " " + shown(*o.version);
    }
    return what.empty() ? "no package" : what;
}

}  // namespace

std::optional<std::string> fit(const Plan& plan, const Compare& compare,
                               std::vector<std::string>& notes) {
    for (const PlanBase& b : plan.bases) {
        if (!b.info) continue;
        const std::vector<srcinfo::Offer> offers = srcinfo::offers(*b.info, plan.arch);
        const bool vcs = isVcs(*b.info, plan.arch);
        std::set<std::string> checked;
        for (const Need& n : b.needs) {
            // Typed by its own name: built as ever, whatever it holds.
            if ((n.by.empty() && n.dep == b.name) || !checked.insert(n.dep).second) continue;
            const srcinfo::Dependency want = srcinfo::splitDependency(n.dep);
            bool met = false;
            for (const srcinfo::Offer& o : offers) {
                if (met || o.name != want.name) continue;
                if (want.op.empty()) {
                    met = true;
                } else if (vcs) {
                    notes.push_back(needed(n) + ": the version of " + shown(b.name) +
                                    " is known only after its build, and pacman checks it then");
                    met = true;
                } else if (o.version) {  // as pacman: a provide without one meets no constraint
                    auto cmp = compare(*o.version, want.version);
                    if (cmp.error)
                        return "cannot check the dependencies of " + shown(n.by) + ": " +
                               *cmp.error;
                    met = meets(cmp.value, want.op);
                }
            }
            if (!met)
                return needed(n) + ": the clone of " + shown(b.name) + " offers " + offered(offers);
        }
    }
    return std::nullopt;
}

Order order(const Plan& plan) {
    // What each base needs, in the order met.
    std::map<std::string, std::vector<std::pair<std::string, const Need*>>> edges;
    std::vector<std::string> roots;
    for (const PlanBase& b : plan.bases)
        for (const Need& n : b.needs) {
            if (!n.by.empty()) edges[n.by].emplace_back(b.name, &n);
        }
    for (const std::string& t : plan.typed)
        for (const PlanBase& b : plan.bases)
            for (const Need& n : b.needs)
                if (n.by.empty() && n.dep == t && !contains(roots, b.name)) roots.push_back(b.name);
    Order o;
    std::map<std::string, int> state;  // absent: not seen; 1: on the path; 2: placed
    std::vector<std::string> path;
    auto visit = [&](auto& self, const std::string& base) -> bool {
        state[base] = 1;
        path.push_back(base);
        for (const auto& [to, need] : edges[base]) {
            if (state[to] == 1) {
                std::vector<std::string> cycle(std::find(path.begin(), path.end(), to), path.end());
                cycle.push_back(to);
                o.error = needed(*need) + ": dependency cycle " + joinShown(cycle, " -> ");
                return false;
            }
            if (state[to] == 0 && !self(self, to)) return false;
        }
        path.pop_back();
        state[base] = 2;
        o.bases.push_back(base);
        return true;
    };
    for (const std::string& r : roots)
        if (state[r] == 0 && !visit(visit, r)) return {{}, o.error};
    return o;
}

std::optional<std::string> architecture(const Plan& plan) {
    for (const auto& [b, pkg] : installing(plan)) {
        const std::vector<std::string> arches = packageValues(*b->info, pkg, "arch", plan.arch);
        if (arches.empty() || contains(arches, "any") || contains(arches, plan.arch)) continue;
        return who(*b, pkg) + ": it is built only for " + joinShown(arches, ", ") + ", not for " +
               shown(plan.arch);
    }
    return std::nullopt;
}

std::vector<std::string> keys(const Plan& plan) {
    std::vector<std::string> all;
    for (const PlanBase& b : plan.bases) {
        if (!b.info) continue;
        for (const srcinfo::Field& f : b.info->base.fields)
            if (f.key == "validpgpkeys" && !f.value.empty() && !contains(all, f.value))
                all.push_back(f.value);
    }
    return all;
}

std::optional<std::string> keysPresent(const Plan& plan, const std::vector<std::string>& missing) {
    for (const PlanBase& b : plan.bases) {
        if (!b.info) continue;
        std::vector<std::string> lacking;
        for (const srcinfo::Field& f : b.info->base.fields)
            if (f.key == "validpgpkeys" && contains(missing, f.value) &&
                !contains(lacking, f.value))
                lacking.push_back(f.value);
        if (lacking.empty()) continue;
        const bool one = lacking.size() == 1;
        return shown(b.name) + (one ? ": pgp key " : ": pgp keys ") + fewShown(lacking, ", ") +
               (one ? " is" : " are") + " not in your keyring; to add " + (one ? "it" : "them") +
               ": " + base::shellCommand({"gpg", "--recv-keys"}, lacking);
    }
    return std::nullopt;
}

std::optional<std::string> innerConflicts(const Plan& plan) {
    const std::vector<Installed> all = installing(plan);
    for (const auto& [b, pkg] : all)
        for (const std::string& c : packageValues(*b->info, pkg, "conflicts", plan.arch)) {
            const srcinfo::Dependency d = srcinfo::splitDependency(c);
            if (!d.op.empty()) continue;
            for (const auto& [b2, other] : all) {
                if (other == pkg) continue;
                bool hit = other == d.name;
                for (const std::string& p : packageValues(*b2->info, other, "provides", plan.arch))
                    hit = hit || srcinfo::splitDependency(p).name == d.name;
                if (hit)
                    return who(*b, pkg) + ": conflicts with " + who(*b2, other) +
                           ", and both are to be installed";
            }
        }
    return std::nullopt;
}

std::vector<std::string> conflicts(const Plan& plan) {
    std::vector<std::string> names;
    for (const auto& [b, pkg] : installing(plan))
        for (const std::string& c : packageValues(*b->info, pkg, "conflicts", plan.arch)) {
            const srcinfo::Dependency d = srcinfo::splitDependency(c);
            if (d.op.empty() && d.name != pkg && !contains(names, d.name)) names.push_back(d.name);
        }
    return names;
}

std::optional<std::string> installedConflicts(const Plan& plan,
                                              const std::vector<std::string>& installed,
                                              std::vector<std::string>& warnings) {
    for (const auto& [b, pkg] : installing(plan))
        for (const std::string& c : packageValues(*b->info, pkg, "conflicts", plan.arch)) {
            const srcinfo::Dependency d = srcinfo::splitDependency(c);
            if (!d.op.empty() || d.name == pkg || !contains(installed, d.name)) continue;
            if (typedPackage(*b, pkg)) {
                warnings.push_back(shown(pkg) + " conflicts with the installed package " +
                                   shown(d.name) +
                                   "; it is built, and kept with the command that lets pacman "
                                   "ask to replace it");
                continue;
            }
            return who(*b, pkg) + ": conflicts with the installed package " + shown(d.name) +
                   "; to remove that first: " +
                   base::shellCommand({"sudo", "pacman", "-R"}, {d.name});
        }
    return std::nullopt;
}

}  // namespace cmd::aurdeps::check
