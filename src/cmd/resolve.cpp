#include "cmd/resolve.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/advice.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/report.hpp"

namespace cmd::aurdeps {

namespace {

using srcinfo::shown;

constexpr const char* kNotFound = "found neither in the sync repositories nor in the aur";

// A name to clone, and every need that asked for it.
struct Wanted {
    std::string name;
    std::vector<Need> needs;
    std::optional<rpc::Package> record;  // where the RPC named it
};

// A name from outside (the RPC, a .SRCINFO) becomes a URL, a directory and
// an argument: it must be one the AUR can hold, and clone as itself.
std::optional<std::string> nameProblem(const std::string& name) {
    if (auto problem = aurNameProblem(name)) return problem;
    return packageNameProblem(name);
}

// The record of a provider found by a search, which tells no more than that.
rpc::Package recordOf(const rpc::Found& found) {
    rpc::Package record;
    static_cast<rpc::Found&>(record) = found;
    return record;
}

// An edge of the graph: the base at this place of the plan needs `dep`.
struct Edge {
    size_t base;
    std::string dep;
};

Wanted* pending(std::vector<Wanted>& level, const std::string& name) {
    for (Wanted& w : level)
        if (w.name == name) return &w;
    return nullptr;
}

class Walk {
public:
    Walk(World& world, cli::Output& out, cli::Output& err, std::vector<std::string>& clones)
        : world_(world), out_(out), err_(err), clones_(clones) {}

    std::optional<Plan> run(const std::vector<std::string>& typed) {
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

private:
    // Clones the level by its names, and the bases the RPC names for those
    // whose clone holds no PKGBUILD; each becomes a base of the plan.
    bool cloneLevel(std::vector<Wanted>& level) {
        if (!cloneAll(level)) return false;
        std::vector<Wanted> empty;
        for (Wanted& w : level) {
            if (world_.holdsPkgbuild(w.name)) {
                add(std::move(w));
            } else {
                removeClone(w.name);
                empty.push_back(std::move(w));
            }
        }
        if (empty.empty()) return true;
        auto bases = locate(empty);
        if (!bases || !cloneAll(*bases)) return false;
        for (Wanted& w : *bases) add(std::move(w));
        return true;
    }

    // Prepares every one of `ws` and prints their lines: their names, or
    // nullopt after an error.
    std::optional<std::vector<std::string>> announce(const std::vector<Wanted>& ws) {
        std::vector<std::string> names;
        for (const Wanted& w : ws) {
            if (auto why = world_.prepareClone(w.name)) {
                failClone(w, *why);
                return std::nullopt;
            }
            clones_.push_back(w.name);
            names.push_back(w.name);
        }
        for (const std::string& name : names)
            out_ << "cloning: " << rpc::shownUrl(world_.aurUrl()) << '/' << shown(name) << '\n';
        out_.flush();
        err_.flush();
        return names;
    }

    // Prepares and clones every one of `ws` at once, after their lines.
    bool cloneAll(const std::vector<Wanted>& ws) {
        const auto names = announce(ws);
        if (!names) return false;
        const std::vector<std::optional<CloneOutcome>> got = world_.cloneAll(*names);
        // What is not velk's own stays where it is, whichever failure is told.
        for (size_t i = 0; i < ws.size(); ++i)
            if (got[i] && got[i]->kind == CloneOutcome::Kind::Unusable) forget(ws[i].name);
        for (size_t i = 0; i < ws.size(); ++i) {
            if (!got[i] || got[i]->kind == CloneOutcome::Kind::Cloned) continue;
            if (got[i]->kind == CloneOutcome::Kind::GitFailed && typedByName(ws[i])) {
                err_ << got[i]->text << '\n';
                return false;
            }
            return failClone(ws[i], got[i]->text);
        }
        return true;
    }

    // The bases that the RPC names for `empty` (names whose clone holds no
    // PKGBUILD), with their needs; those of a base in the plan already go
    // to it. nullopt after an error.
    std::optional<std::vector<Wanted>> locate(std::vector<Wanted>& empty) {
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
            if (base == w.name)
                return fail(w, "the aur's repository of " + shown(base) + " is empty");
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

    // The one AUR package that provides the name `w`, through the RPC, into
    // `one` (left empty where none does); false after an error.
    bool oneProvider(const Wanted& w, std::optional<rpc::Found>& one) {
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

    // The one AUR package that provides the name `w`, or the error that
    // none does.
    std::optional<rpc::Found> provide(const Wanted& w) {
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

    // A name and a base from the RPC become a clone's URL and directory:
    // they must be names the AUR can hold.
    bool nameFromRpc(const Wanted& w, const rpc::Found& p) {
        for (const std::string* name : {&p.name, &p.base})
            if (auto problem = nameProblem(*name)) {
                fail(w, "the aur's rpc answer names the invalid package " +
                            std::string(name == &p.base ? "base " : "") + base::quote(*name) +
                            ": " + *problem);
                return false;
            }
        return true;
    }

    void add(Wanted&& w) {
        bases_[w.name] = plan_.bases.size();
        PlanBase b{w.name, std::nullopt, std::move(w.record), false, {}};
        plan_.bases.push_back(std::move(b));
        attach(plan_.bases.back(), w.needs);
    }

    // Adds `needs` to `b`; the package that meets each is told once the
    // clone is read.
    void attach(PlanBase& b, const std::vector<Need>& needs) {
        for (Need n : needs) {
            if (n.by.empty() && n.dep == b.name) b.all = true;
            if (b.info)
                n.package = meeting(*b.info, srcinfo::splitDependency(n.dep).name, plan_.arch);
            b.needs.push_back(std::move(n));
        }
    }

    // Reads the .SRCINFO of every base from `first` on.
    bool readFrom(size_t first) {
        for (size_t i = first; i < plan_.bases.size(); ++i)
            if (!readBase(i)) return false;
        return true;
    }

    // Reads the .SRCINFO of the base `i`.
    bool readBase(size_t i) {
        {
            PlanBase& b = plan_.bases[i];
            auto read = world_.readSrcinfo(b.name);
            if (read.error) {
                err_ << "error: cannot read " << shown(b.name) << "/.SRCINFO: " << *read.error
                     << '\n';
                return false;
            }
            if (!read.value) {
                // One typed by its name is built as ever; anything else must
                // show what it builds.
                for (const Need& n : b.needs)
                    if (!(n.by.empty() && n.dep == b.name)) return failNeed(n, kNotFound);
                return true;
            }
            srcinfo::Parsed parsed = srcinfo::parse(*read.value);
            if (!parsed.info) {
                err_ << "error: " << shown(b.name) << "/.SRCINFO ";
                if (parsed.error.line == 0)
                    err_ << "is " << parsed.error.what << '\n';
                else
                    err_ << "line " << parsed.error.line << ": " << parsed.error.what << '\n';
                return false;
            }
            for (const std::string& pkg : packageNames(*parsed.info))
                if (auto problem = nameProblem(pkg)) {
                    err_ << "error: invalid package name " << base::quote(pkg) << " in "
                         << shown(b.name) << "/.SRCINFO: " << *problem << '\n';
                    return false;
                }
            for (const srcinfo::Section& pkg : parsed.info->packages) owners_.emplace(pkg.name, i);
            b.info = std::move(parsed.info);
            for (Need& n : b.needs)
                n.package = meeting(*b.info, srcinfo::splitDependency(n.dep).name, plan_.arch);
        }
        return true;
    }

    // The dependency strings of the bases from `first` on, read from their
    // .SRCINFO, added to `edges`; false after an error.
    bool edgesOf(size_t first, std::vector<Edge>& edges) {
        for (size_t i = first; i < plan_.bases.size(); ++i)
            if (!srcinfoEdges(i, edges)) return false;
        return true;
    }

    // The .SRCINFO's dependencies of the base `i` that its record did not
    // name (all of them where it had none), added to `edges`.
    bool srcinfoEdges(size_t i, std::vector<Edge>& edges) {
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

    // One level: what `edges` lead to is asked (pacman, and the RPC for
    // the names it may have to know), the AUR's names get their bases, the
    // bases the RPC named start to clone, and the dependencies that their
    // records give are the next level's edges. nullopt after an error.
    std::optional<std::vector<Edge>> step(const std::vector<Edge>& edges, bool top) {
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
            const std::set<std::string> missing(a.unsatisfied.value.begin(),
                                                a.unsatisfied.value.end());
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

    // Keeps the RPC's records of `names`; where it cannot be asked, says so
    // once, and the clones tell from then on.
    void learn(const std::vector<std::string>& names, WorldReply<std::vector<rpc::Package>> info) {
        if (names.empty()) return;
        if (info.error) {
            rpcDown_ = true;
            err_ << "warning: cannot ask the aur's rpc, the clones tell what they need: "
                 << *info.error << '\n';
            return;
        }
        asked_.insert(names.begin(), names.end());
        for (rpc::Package& p : info.value) {
            const std::string name = p.name;
            records_.insert_or_assign(name, std::move(p));
        }
    }

    // The bases for the names of `next`: from the RPC's record or its one
    // provider, cloned in the background, their records' dependencies the
    // edges returned; the others cloned by name now, their .SRCINFOs' the
    // edges. nullopt after an error.
    std::optional<std::vector<Edge>> place(std::vector<Wanted>& next) {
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
            if (!cloneLevel(byName) || !readFrom(first) || !edgesOf(first, edges))
                return std::nullopt;
        }
        return edges;
    }

    // A second package of one base: what it needs is needed too.
    static void mergeRecord(Wanted& w, const rpc::Package& more) {
        rpc::Package& r = *w.record;
        r.depends.insert(r.depends.end(), more.depends.begin(), more.depends.end());
        r.makeDepends.insert(r.makeDepends.end(), more.makeDepends.begin(), more.makeDepends.end());
        r.checkDepends.insert(r.checkDepends.end(), more.checkDepends.begin(),
                              more.checkDepends.end());
    }

    // The dependency strings of the record of `w` as pacman reads them,
    // each once; those it provides itself left out, and those that are no
    // valid name left to its .SRCINFO to tell.
    static std::vector<std::string> recordDependencies(const Wanted& w) {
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

    // Waits for the clones in the background and reads them: what their
    // .SRCINFOs need beyond their records goes to `edges`.
    bool settle(std::vector<Edge>& edges) {
        const std::vector<Cloned> got = world_.finishClones();
        std::map<std::string, std::optional<CloneOutcome>> by;
        for (const Cloned& c : got) by[c.name] = c.outcome;
        const std::vector<size_t> cloning = std::move(cloning_);
        cloning_.clear();
        for (size_t i : cloning) {
            const auto o = by.find(plan_.bases[i].name);
            if (o != by.end() && o->second && o->second->kind == CloneOutcome::Kind::Unusable)
                forget(o->first);
        }
        // A failure is told before a clone that was not tried for it.
        for (size_t i : cloning) {
            const PlanBase& b = plan_.bases[i];
            const auto o = by.find(b.name);
            if (o != by.end() && o->second && o->second->kind != CloneOutcome::Kind::Cloned)
                return failNeed(b.needs.front(), o->second->text);
        }
        for (size_t i : cloning) {
            const PlanBase& b = plan_.bases[i];
            const auto o = by.find(b.name);
            if (o == by.end() || !o->second) return failNeed(b.needs.front(), "interrupted");
        }
        for (size_t i : cloning) {
            const PlanBase& b = plan_.bases[i];
            if (!world_.holdsPkgbuild(b.name))
                return failNeed(b.needs.front(),
                                "the aur's repository of " + shown(b.name) + " is empty");
            if (!readBase(i)) return false;
        }
        for (size_t i : cloning)
            if (!srcinfoEdges(i, edges)) return false;
        return true;
    }

    // Drops what only a record asked for: a need is kept where it was
    // typed, or where the base that needs it is kept and its .SRCINFO asks
    // for it; a base is kept while any need is.
    void prune() {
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

    // Whether the plan or a record tells the base of `name` already.
    bool known(const std::string& name) {
        return located(name) != nullptr || records_.count(name) != 0;
    }

    PlanBase* located(const std::string& name) {
        const auto via = via_.find(name);
        if (PlanBase* b = inPlan(via == via_.end() ? name : via->second)) return b;
        return builder(name);
    }

    // The dependency strings of `b` as pacman reads them, each once,
    // without those that `b` builds itself, into `deps`; or the error
    // (after "error: ") about one that is no name the AUR can hold.
    std::optional<std::string> checkedDependencies(const PlanBase& b,
                                                   std::vector<std::string>& deps) {
        const std::vector<std::string> own = srcinfo::providedNames(*b.info, plan_.arch);
        std::set<std::string> seen;
        for (const std::string& raw : srcinfo::dependencies(*b.info, plan_.arch)) {
            const srcinfo::Dependency d = srcinfo::splitDependency(raw);
            if (!d.valid())
                return "invalid dependency " + base::quote(raw) + ", needed by " + shown(b.name) +
                       ": expected a name, or a name, one of <, <=, =, >=, > and a version";
            if (auto problem = nameProblem(d.name))
                return "invalid package name " + base::quote(d.name) + ", needed by " +
                       shown(b.name) + ": " + *problem;
            if (std::find(own.begin(), own.end(), d.name) != own.end()) continue;
            if (seen.insert(d.text()).second) deps.push_back(d.text());
        }
        return std::nullopt;
    }

    // The base of that name, or the one that builds the package `name`.
    PlanBase* inPlan(const std::string& base) {
        const auto b = bases_.find(base);
        return b == bases_.end() ? nullptr : &plan_.bases[b->second];
    }
    PlanBase* builder(const std::string& name) {
        if (PlanBase* b = inPlan(name)) return b;
        const auto b = owners_.find(name);
        return b == owners_.end() ? nullptr : &plan_.bases[b->second];
    }

    static bool typedByName(const Wanted& w) {
        return std::any_of(w.needs.begin(), w.needs.end(),
                           [&](const Need& n) { return n.by.empty() && n.dep == w.name; });
    }

    // A clone that cannot be made or used: in the tool's words for a name
    // typed, else after the need that asked for it.
    bool failClone(const Wanted& w, const std::string& why) {
        if (typedByName(w)) {
            err_ << "error: " << why << '\n';
            return false;
        }
        return failNeed(w.needs.front(), why);
    }

    std::nullopt_t fail(const Wanted& w, const std::string& why) {
        failNeed(w.needs.front(), why);
        return std::nullopt;
    }

    bool failNeed(const Need& n, const std::string& why) {
        err_ << "error: " << needed(n) << ": " << why << '\n';
        return false;
    }

    void removeClone(const std::string& name) {
        forget(name);
        if (auto failure = world_.remove(name))
            err_ << "warning: failed to remove " << shown(name) << ": " << *failure << '\n';
    }

    void forget(const std::string& name) {
        clones_.erase(std::remove(clones_.begin(), clones_.end(), name), clones_.end());
    }

    World& world_;
    cli::Output& out_;
    cli::Output& err_;
    std::vector<std::string>& clones_;
    Plan plan_;
    std::map<std::string, bool> fromAur_;          // dependency string -> only the AUR has it
    std::map<std::string, std::string> via_;       // a name the RPC was asked -> its base
    std::map<std::string, size_t> bases_;          // base name -> its place in the plan
    std::map<std::string, size_t> owners_;         // package name -> the place of its base
    std::map<std::string, rpc::Package> records_;  // package name -> the RPC's record
    std::set<std::string> asked_;                  // names asked of the RPC
    std::map<std::string, std::set<std::string>> walked_;  // base -> deps its record gave
    std::vector<size_t> cloning_;                          // bases cloning in the background
    bool rpcDown_ = false;                                 // the RPC cannot be asked
};

}  // namespace

void World::startClones(const std::vector<std::string>& names) {
    started_.insert(started_.end(), names.begin(), names.end());
}

std::vector<Cloned> World::finishClones() {
    std::vector<Cloned> got;
    const std::vector<std::optional<CloneOutcome>> outcomes = cloneAll(started_);
    for (size_t i = 0; i < started_.size(); ++i) got.push_back({started_[i], outcomes[i]});
    started_.clear();
    return got;
}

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
    return Walk(world, out, err, clones).run(typed);
}

}  // namespace cmd::aurdeps
