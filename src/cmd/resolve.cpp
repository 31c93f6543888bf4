// The walk: from the names typed, a level of the dependency graph at a time,
// each level's dependencies asked of pacman and the RPC together, the AUR's
// among them placed in the plan, until no record and no clone names more;
// then what only a record asked for is dropped.
#include "cmd/resolve.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/report.hpp"
#include "cmd/walk.hpp"

namespace cmd::aurdeps {

namespace walk {

using srcinfo::shown;

Wanted* pending(std::vector<Wanted>& level, const std::string& name) {
    for (Wanted& w : level)
        if (w.name == name) return &w;
    return nullptr;
}

std::optional<Plan> Walk::run(const std::vector<std::string>& typed) {
    plan_.arch = world_.architecture();
    plan_.typed = typed;
    std::vector<Wanted> level;
    for (const std::string& t : typed) {
        const Need n{"", t, ""};
        if (Wanted* w = pending(level, t))
            w->needs.push_back(n);
        else
            level.push_back({t, {n}, std::nullopt});
    }
    if (!cloneLevel(level) || !readFrom(0)) return std::nullopt;
    std::vector<Edge> edges;
    if (!edgesOf(0, edges)) return std::nullopt;
    bool top = true;
    for (;;) {
        if (edges.empty()) {
            // What the records named is asked; the clones now tell.
            if (cloning_.empty()) break;
            if (!settle(edges)) return std::nullopt;
            continue;
        }
        auto next = step(edges, top);
        if (!next) return std::nullopt;
        edges = std::move(*next);
        top = false;
    }
    prune();
    return std::move(plan_);
}

std::optional<std::vector<Edge>> Walk::step(const std::vector<Edge>& edges, bool top) {
    std::vector<std::string> all;
    std::set<std::string> seen;
    for (const Edge& e : edges)
        if (seen.insert(e.dep).second) all.push_back(e.dep);
    std::vector<std::string> open, names;
    std::set<std::string> named;
    for (const std::string& dep : all) {
        if (fromAur_.count(dep) != 0) continue;
        open.push_back(dep);
        const std::string name = srcinfo::splitDependency(dep).name;
        // Below the names typed, the RPC is asked with pacman; right
        // below them only for what pacman leaves to the AUR, so that an
        // install with no AUR dependency asks it nothing.
        if (!top && !rpcDown_ && asked_.count(name) == 0 && !known(name) &&
            named.insert(name).second)
            names.push_back(name);
    }
    if (!open.empty()) {
        LevelAnswers a = world_.askLevel(open, names);
        if (auto why = a.unsatisfied.error ? a.unsatisfied.error : a.notInRepositories.error) {
            err_ << "error: cannot check the dependencies of "
                 << shown(plan_.bases[edges.front().base].name) << ": " << *why << '\n';
            return std::nullopt;
        }
        const std::set<std::string> missing(a.unsatisfied.value.begin(), a.unsatisfied.value.end());
        // What is not the AUR's makepkg -s installs.
        const std::set<std::string> notInRepos(a.notInRepositories.value.begin(),
                                               a.notInRepositories.value.end());
        for (const std::string& dep : open)
            fromAur_[dep] = missing.count(dep) != 0 && notInRepos.count(dep) != 0;
        learn(names, std::move(a.info));
    }
    std::vector<Wanted> next;
    std::map<std::string, size_t> inNext;  // name -> its place in `next`
    std::vector<std::string> fresh;
    for (const Edge& e : edges) {
        if (!fromAur_.at(e.dep)) continue;
        const std::string name = srcinfo::splitDependency(e.dep).name;
        const Need n{"", e.dep, plan_.bases[e.base].name};
        if (PlanBase* b = located(name)) {
            attach(*b, {n});
        } else if (const auto w = inNext.find(name); w != inNext.end()) {
            next[w->second].needs.push_back(n);
        } else {
            inNext[name] = next.size();
            next.push_back({name, {n}, std::nullopt});
            fresh.push_back(name);
        }
    }
    if (fresh.empty()) return std::vector<Edge>{};
    out_ << "aur dependencies: " << joinShown(fresh, " ") << '\n';
    if (top && !rpcDown_) learn(fresh, world_.aurInfo(fresh));
    return place(next);
}

void Walk::learn(const std::vector<std::string>& names,
                 WorldReply<std::vector<rpc::Package>> info) {
    if (names.empty()) return;
    if (info.error) {
        rpcDown_ = true;
        err_ << "warning: cannot ask the aur's rpc, the clones tell what they need: " << *info.error
             << '\n';
        return;
    }
    asked_.insert(names.begin(), names.end());
    for (rpc::Package& p : info.value) {
        const std::string name = p.name;
        records_.insert_or_assign(name, std::move(p));
    }
}

std::optional<std::vector<Edge>> Walk::place(std::vector<Wanted>& next) {
    std::vector<Wanted> bases, byName;
    std::map<std::string, size_t> inBases;  // base -> its place in `bases`
    for (Wanted& w : next) {
        std::optional<rpc::Package> record;
        if (const auto r = records_.find(w.name); r != records_.end()) {
            if (!nameFromRpc(w, r->second)) return std::nullopt;
            record = r->second;
        } else if (!rpcDown_) {
            std::optional<rpc::Found> one;
            if (!oneProvider(w, one)) return std::nullopt;
            if (one) record = recordOf(*one);
        }
        if (!record) {
            byName.push_back(std::move(w));
            continue;
        }
        const std::string base = record->base;
        if (base != w.name) via_[w.name] = base;
        if (PlanBase* b = inPlan(base)) {
            attach(*b, w.needs);
        } else if (const auto other = inBases.find(base); other != inBases.end()) {
            Wanted& o = bases[other->second];
            o.needs.insert(o.needs.end(), w.needs.begin(), w.needs.end());
            mergeRecord(o, *record);
        } else {
            inBases[base] = bases.size();
            bases.push_back({base, std::move(w.needs), std::move(record)});
        }
    }
    std::vector<Edge> edges;
    if (!bases.empty()) {
        const auto names = announce(bases);
        if (!names) return std::nullopt;
        world_.startClones(*names);
        for (Wanted& w : bases) {
            const size_t i = plan_.bases.size();
            std::set<std::string>& walked = walked_[w.name];
            for (std::string& d : recordDependencies(w))
                if (walked.insert(d).second) edges.push_back({i, std::move(d)});
            cloning_.push_back(i);
            add(std::move(w));
        }
    }
    if (!byName.empty()) {
        const size_t first = plan_.bases.size();
        if (!cloneLevel(byName) || !readFrom(first) || !edgesOf(first, edges)) return std::nullopt;
    }
    return edges;
}

void Walk::prune() {
    std::map<std::string, std::set<std::string>> asks;  // base -> its .SRCINFO's deps
    for (const PlanBase& b : plan_.bases) {
        std::vector<std::string> deps;
        if (b.info) (void)checkedDependencies(b, deps);
        asks[b.name].insert(deps.begin(), deps.end());
    }
    std::set<std::string> kept;
    for (const PlanBase& b : plan_.bases) kept.insert(b.name);
    for (bool changed = true; changed;) {
        changed = false;
        for (const PlanBase& b : plan_.bases) {
            if (kept.count(b.name) == 0) continue;
            const bool needed = std::any_of(b.needs.begin(), b.needs.end(), [&](const Need& n) {
                return n.by.empty() || (kept.count(n.by) != 0 && asks[n.by].count(n.dep) != 0);
            });
            if (!needed) {
                kept.erase(b.name);
                changed = true;
            }
        }
    }
    std::vector<PlanBase> bases;
    for (PlanBase& b : plan_.bases) {
        if (kept.count(b.name) == 0) continue;
        std::erase_if(b.needs, [&](const Need& n) {
            return !n.by.empty() && (kept.count(n.by) == 0 || asks[n.by].count(n.dep) == 0);
        });
        bases.push_back(std::move(b));
    }
    plan_.bases = std::move(bases);
}

void Walk::add(Wanted&& w) {
    bases_[w.name] = plan_.bases.size();
    PlanBase b{w.name, std::nullopt, std::move(w.record), false, {}};
    plan_.bases.push_back(std::move(b));
    attach(plan_.bases.back(), w.needs);
}

void Walk::attach(PlanBase& b, const std::vector<Need>& needs) {
    for (Need n : needs) {
        if (n.by.empty() && n.dep == b.name) b.all = true;
        if (b.info) n.package = meeting(*b.info, srcinfo::splitDependency(n.dep).name, plan_.arch);
        b.needs.push_back(std::move(n));
    }
}

bool Walk::edgesOf(size_t first, std::vector<Edge>& edges) {
    for (size_t i = first; i < plan_.bases.size(); ++i)
        if (!srcinfoEdges(i, edges)) return false;
    return true;
}

bool Walk::srcinfoEdges(size_t i, std::vector<Edge>& edges) {
    const PlanBase& b = plan_.bases[i];
    if (!b.info) return true;
    std::vector<std::string> deps;
    if (auto bad = checkedDependencies(b, deps)) {
        err_ << "error: " << *bad << '\n';
        return false;
    }
    const std::set<std::string>& walked = walked_[b.name];
    for (std::string& d : deps)
        if (walked.count(d) == 0) edges.push_back({i, std::move(d)});
    return true;
}

std::optional<std::string> Walk::checkedDependencies(const PlanBase& b,
                                                     std::vector<std::string>& deps) {
    const std::vector<std::string> own = srcinfo::providedNames(*b.info, plan_.arch);
    std::set<std::string> seen;
    for (const std::string& raw : srcinfo::dependencies(*b.info, plan_.arch)) {
        const srcinfo::Dependency d = srcinfo::splitDependency(raw);
        if (!d.valid())
            return "invalid dependency " + base::quote(raw) + ", needed by " + shown(b.name) +
                   ": expected a name, or a name, one of <, <=, =, >=, > and a version";
        if (auto problem = nameProblem(d.name))
            return "invalid package name " + base::quote(d.name) + ", needed by " + shown(b.name) +
                   ": " + *problem;
        if (std::find(own.begin(), own.end(), d.name) != own.end()) continue;
        if (seen.insert(d.text()).second) deps.push_back(d.text());
    }
    return std::nullopt;
}

bool Walk::known(const std::string& name) {
    return located(name) != nullptr || records_.count(name) != 0;
}

PlanBase* Walk::located(const std::string& name) {
    const auto via = via_.find(name);
    if (PlanBase* b = inPlan(via == via_.end() ? name : via->second)) return b;
    return builder(name);
}

PlanBase* Walk::inPlan(const std::string& base) {
    const auto b = bases_.find(base);
    return b == bases_.end() ? nullptr : &plan_.bases[b->second];
}

PlanBase* Walk::builder(const std::string& name) {
    if (PlanBase* b = inPlan(name)) return b;
    const auto b = owners_.find(name);
    return b == owners_.end() ? nullptr : &plan_.bases[b->second];
}

bool Walk::typedByName(const Wanted& w) {
    return std::any_of(w.needs.begin(), w.needs.end(),
                       [&](const Need& n) { return n.by.empty() && n.dep == w.name; });
}

std::nullopt_t Walk::fail(const Wanted& w, const std::string& why) {
    failNeed(w.needs.front(), why);
    return std::nullopt;
}

bool Walk::failNeed(const Need& n, const std::string& why) {
    err_ << "error: " << needed(n) << ": " << why << '\n';
    return false;
}

}  // namespace walk

LevelAnswers World::askLevel(const std::vector<std::string>& deps,
                             const std::vector<std::string>& names) {
    LevelAnswers a;
    a.unsatisfied = unsatisfied(deps);
    if (!a.unsatisfied.error && !a.unsatisfied.value.empty())
        a.notInRepositories = notInRepositories(a.unsatisfied.value);
    if (!names.empty()) a.info = aurInfo(names);
    return a;
}

std::optional<Plan> resolve(const std::vector<std::string>& typed, World& world, cli::Output& out,
                            cli::Output& err, std::vector<std::string>& clones) {
    return walk::Walk(world, out, err, clones).run(typed);
}

}  // namespace cmd::aurdeps
