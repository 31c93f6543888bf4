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
        while (!level.empty()) {
            const size_t first = plan_.bases.size();
            if (!cloneLevel(level) || !readFrom(first)) return std::nullopt;
            auto next = nextLevel(first);
            if (!next) return std::nullopt;
            level = std::move(*next);
        }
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

    // Prepares and clones every one of `ws` at once, after their lines.
    bool cloneAll(const std::vector<Wanted>& ws) {
        std::vector<std::string> names;
        for (const Wanted& w : ws) {
            if (auto why = world_.prepareClone(w.name)) return failClone(w, *why);
            clones_.push_back(w.name);
            names.push_back(w.name);
        }
        for (const std::string& name : names)
            out_ << "cloning: " << rpc::shownUrl(world_.aurUrl()) << '/' << shown(name) << '\n';
        out_.flush();
        err_.flush();
        const std::vector<std::optional<CloneOutcome>> got = world_.cloneAll(names);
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
                record = rpc::Package{};
                static_cast<rpc::Found&>(*record) = *provider;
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

    // The one AUR package that provides the name `w`, through the RPC.
    std::optional<rpc::Found> provide(const Wanted& w) {
        auto found = world_.aurProviders(w.name);
        if (found.error) return fail(w, *found.error);
        auto pick = rpc::pickProvider(w.name, found.value);
        if (pick.error)
            return fail(w, *pick.error + advice::providerChoice(rpc::sortedNames(found.value)));
        if (pick.value) {
            if (!nameFromRpc(w, *pick.value)) return std::nullopt;
            return pick.value;
        }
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
        for (size_t i = first; i < plan_.bases.size(); ++i) {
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
                continue;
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

    // The AUR packages that the bases from `first` on need and the plan does
    // not hold yet: the next level, after its "aur dependencies:" line.
    std::optional<std::vector<Wanted>> nextLevel(size_t first) {
        std::vector<std::pair<size_t, std::string>> edges;  // base, dependency string
        std::vector<std::string> all;
        std::set<std::string> seen;
        for (size_t i = first; i < plan_.bases.size(); ++i) {
            const PlanBase& b = plan_.bases[i];
            if (!b.info) continue;
            std::vector<std::string> deps;
            if (auto bad = checkedDependencies(b, deps)) {
                err_ << "error: " << *bad << '\n';
                return std::nullopt;
            }
            for (std::string& d : deps) {
                if (seen.insert(d).second) all.push_back(d);
                edges.emplace_back(i, std::move(d));
            }
        }
        if (edges.empty()) return std::vector<Wanted>{};
        if (auto why = ask(all)) {
            err_ << "error: cannot check the dependencies of "
                 << shown(plan_.bases[edges.front().first].name) << ": " << *why << '\n';
            return std::nullopt;
        }
        std::vector<Wanted> next;
        std::map<std::string, size_t> inNext;  // name -> its place in `next`
        std::vector<std::string> fresh;
        for (const auto& [i, dep] : edges) {
            if (!fromAur_.at(dep)) continue;
            const std::string name = srcinfo::splitDependency(dep).name;
            const Need n{"", dep, plan_.bases[i].name};
            const auto via = via_.find(name);
            PlanBase* b = inPlan(via == via_.end() ? name : via->second);
            if (b == nullptr) b = builder(name);
            if (b != nullptr) {
                attach(*b, {n});
            } else if (const auto w = inNext.find(name); w != inNext.end()) {
                next[w->second].needs.push_back(n);
            } else {
                inNext[name] = next.size();
                next.push_back({name, {n}, std::nullopt});
                fresh.push_back(name);
            }
        }
        if (!fresh.empty()) out_ << "aur dependencies: " << joinShown(fresh, " ") << '\n';
        return next;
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

    // Tells of each of `deps` not told yet whether only the AUR has it:
    // one pacman -T for them all, one -Sp for what no installed package
    // satisfies. The error, or nullopt.
    std::optional<std::string> ask(const std::vector<std::string>& deps) {
        std::vector<std::string> open;
        for (const std::string& dep : deps)
            if (fromAur_.count(dep) == 0) open.push_back(dep);
        if (open.empty()) return std::nullopt;
        auto missing = world_.unsatisfied(open);
        if (missing.error) return missing.error;
        auto aur = missing.value.empty() ? WorldReply<std::vector<std::string>>{}
                                         : world_.notInRepositories(missing.value);
        if (aur.error) return aur.error;
        // What is not the AUR's makepkg -s installs.
        const std::set<std::string> onlyAur(aur.value.begin(), aur.value.end());
        for (const std::string& dep : open) fromAur_[dep] = onlyAur.count(dep) != 0;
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
    std::map<std::string, bool> fromAur_;     // dependency string -> only the AUR has it
    std::map<std::string, std::string> via_;  // a name the RPC was asked -> its base
    std::map<std::string, size_t> bases_;     // base name -> its place in the plan
    std::map<std::string, size_t> owners_;    // package name -> the place of its base
};

}  // namespace

std::optional<Plan> resolve(const std::vector<std::string>& typed, World& world, cli::Output& out,
                            cli::Output& err, std::vector<std::string>& clones) {
    return Walk(world, out, err, clones).run(typed);
}

}  // namespace cmd::aurdeps
