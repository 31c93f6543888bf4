#include "cmd/aurdeps.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/advice.hpp"
#include "cmd/pgpkeys.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/rescue.hpp"
#include "cmd/srcinfo.hpp"

namespace cmd::aurdeps {

namespace {

using srcinfo::shown;

// An AUR package that another one needs, and the dependency string that
// said so (for the messages and the fit check).
struct Edge {
    std::string name;
    std::string dep;
};

std::string joinShown(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : sep) + shown(item);
    return s;
}

// One install: the target and its AUR dependencies, each through the same
// steps, with every line of velk's written here once.
class Pipeline {
public:
    Pipeline(const std::string& target, World& world, cli::Output& out, cli::Output& err)
        : target_(target), world_(world), out_(out), err_(err) {
        known_.insert(target);
    }

    // True when it printed the success line.
    bool run() {
        if (auto why = prepare(target_)) {
            err_ << "error: " << *why << '\n';
            return false;
        }
        if (!clone(target_, nullptr, {})) return false;
        bool built = false;
        if (auto where = locate(target_, nullptr, {})) {
            targetClone_ = *where;
            resolved_[target_] = targetClone_;
            // A clone found through the RPC is checked like a dependency's:
            // it must build or provide the name typed.
            const Edge typed{targetClone_, target_};
            const bool byName = targetClone_ == target_;
            prefetch(targetClone_);
            built = discover(targetClone_, byName ? nullptr : &typed, {}) && order() && allFit() &&
                    membersBuilt() && warnMissingKeys() && buildAll();
        }
        for (const std::string& name : clones_) removeClone(name);
        // What was made ahead for a step that never came.
        for (const std::string& name : ahead_) {
            const auto p = prepared_.find(name);
            const auto c = cloned_.find(name);
            // Not one that is not velk's own, as ever.
            if (c != cloned_.end() ? c->second.kind != CloneOutcome::Kind::Unusable
                                   : p != prepared_.end() && !p->second)
                removeClone(name);
        }
        // A stop that came after the last build still stops the install.
        if (!built || world_.stopping()) return false;
        out_ << "install successful\n";
        return true;
    }

private:
    // Clones `name` after its "cloning:" line; false after an error. `via`
    // is the edge that led here, none for the target, whose failed clone is
    // reported in git's own words.
    bool clone(const std::string& name, const Edge* via, const std::string& neededBy) {
        out_ << "cloning: " << rpc::shownUrl(world_.aurUrl()) << '/' << shown(name) << '\n';
        out_.flush();
        err_.flush();
        const CloneOutcome c = takeClone(name);
        switch (c.kind) {
            case CloneOutcome::Kind::Cloned:
                clones_.push_back(name);
                return true;
            case CloneOutcome::Kind::GitFailed:
                if (via == nullptr)
                    err_ << c.text << '\n';
                else
                    failNeeded(*via, neededBy, c.text);
                // Only a directory that this run made goes; what was there
                // before stays.
                removeClone(name);
                return false;
            case CloneOutcome::Kind::Unusable:
                if (via == nullptr)
                    err_ << "error: " << c.text << '\n';
                else
                    failNeeded(*via, neededBy, c.text);
                return false;
        }
        return false;
    }

    // The clone that holds `name`, cloned just now under that name: that
    // one when it holds a PKGBUILD, else (the AUR has no base of that name)
    // the base that the RPC names for it, cloned once. nullopt after an
    // error.
    std::optional<std::string> locate(const std::string& name, const Edge* via,
                                      const std::string& neededBy) {
        if (world_.holdsPkgbuild(name)) return name;
        removeClone(name);
        clones_.erase(std::find(clones_.begin(), clones_.end(), name));

        auto fail = [&](const std::string& why) -> std::optional<std::string> {
            if (via == nullptr)
                err_ << "error: " << shown(name) << ": " << why << '\n';
            else
                failNeeded(*via, neededBy, why);
            return std::nullopt;
        };
        auto info = world_.aurInfo({name});
        if (info.error) return fail(*info.error);
        const rpc::ClonePlan plan = rpc::planClones({name}, info.value);
        std::string base, member = name;  // the base, and its package that is needed
        if (!plan.clones.empty()) {
            base = plan.clones.front().base;
        } else {
            auto found = world_.aurProviders(name);
            if (found.error) return fail(*found.error);
            auto pick = rpc::pickProvider(name, found.value);
            if (pick.error)
                return fail(*pick.error + advice::providerChoice(rpc::sortedNames(found.value)));
            if (!pick.value) {
                if (via != nullptr) return fail(kNotFound);
                auto notInRepos = world_.notInRepositories({name});
                if (notInRepos.error) return fail(*notInRepos.error);
                if (!notInRepos.value.empty())
                    return fail("not found in the aur" + advice::didYouMean(rpc::closeNames(
                                                             name, world_.aurSimilar(name).value)));
                return fail("not found in the aur, but in the sync repositories: " +
                            base::shellCommand({"pacman", "-S"}, {name}));
            }
            base = pick.value->base;
            member = pick.value->name;
        }
        if (base == name) return fail("the aur's repository of " + shown(name) + " is empty");
        if (std::find(clones_.begin(), clones_.end(), base) != clones_.end()) {
            addMember(base, member);
            return base;
        }
        if (auto why = prepare(base)) return fail(*why);
        if (!clone(base, via, neededBy)) return std::nullopt;
        members_[base] = {member};
        return base;
    }

    // A clone made for some of its packages needs `member` too; one made by
    // its own name installs all of them anyway.
    void addMember(const std::string& clone, const std::string& member) {
        auto it = members_.find(clone);
        if (it == members_.end()) return;
        if (std::find(it->second.begin(), it->second.end(), member) == it->second.end())
            it->second.push_back(member);
    }

    // Reads the .SRCINFO of `pkg` (cloned), checks that a dependency's
    // clone is what was asked for, and clones and reads its AUR
    // dependencies depth first, so that each "aur dependencies:" line
    // follows the cloning line of the package it belongs to.
    bool discover(const std::string& pkg, const Edge* via, const std::string& neededBy) {
        auto read = readSrcinfo(pkg);
        if (read.error) {
            err_ << "error: cannot read " << shown(pkg) << "/.SRCINFO: " << *read.error << '\n';
            return false;
        }
        if (!read.value) {
            if (via == nullptr) return true;  // a target without one: as ever
            return failNeeded(*via, neededBy, kNotFound);
        }
        srcinfo::Parsed parsed = srcinfo::parse(*read.value);
        if (!parsed.info) {
            err_ << "error: " << shown(pkg) << "/.SRCINFO ";
            if (parsed.error.line == 0)
                err_ << "is " << parsed.error.what << '\n';
            else
                err_ << "line " << parsed.error.line << ": " << parsed.error.what << '\n';
            return false;
        }
        offers_[pkg] = srcinfo::offers(*parsed.info, arch());
        for (const srcinfo::Field& f : parsed.info->base.fields)
            if (f.key == "validpgpkeys" && !f.value.empty()) keys_[pkg].push_back(f.value);
        if (via != nullptr && !fits(*via, neededBy)) return false;

        std::vector<std::string> deps;
        if (auto bad = checkedDependencies(pkg, *parsed.info, deps)) {
            err_ << "error: " << *bad << '\n';
            return false;
        }
        if (deps.empty()) return true;
        auto aur = fromTheAur(pkg, deps);
        if (!aur) return false;
        std::vector<Edge>& edges = edges_[pkg] = std::move(*aur);

        std::vector<std::string> fresh;
        for (const Edge& e : edges) {
            if (known_.insert(e.name).second) fresh.push_back(e.name);
        }
        if (fresh.empty()) return true;
        out_ << "aur dependencies: " << joinShown(fresh, " ") << '\n';
        for (Edge& e : edges) {
            if (std::find(fresh.begin(), fresh.end(), e.name) == fresh.end()) continue;
            const std::string name = e.name;
            // A base cloned already for another of its packages.
            // Needed by its own name, it installs all it builds, as ever.
            if (std::find(clones_.begin(), clones_.end(), name) != clones_.end()) {
                members_.erase(name);
                continue;
            }
            if (auto why = prepare(name)) return failNeeded(e, pkg, *why);
            if (!clone(name, &e, pkg)) return false;
            auto where = locate(name, &e, pkg);
            if (!where) return false;
            e.name = *where;
            resolved_[name] = *where;
            // A base cloned before for another of its packages is read already.
            if (offers_.count(*where) != 0) continue;
            if (!discover(*where, &e, pkg)) return false;
        }
        return true;
    }

    // Every dependency string on an AUR package, also those met after its
    // clone was read (another package's constraint on a shared one), must
    // fit that clone.
    bool allFit() {
        for (const std::string& pkg : clones_) {
            for (const Edge& e : edges_[pkg])
                if (!fits(e, pkg)) return false;
        }
        return true;
    }

    // Whether the clone of `via.name`, read already, builds or provides what
    // `via` asks for, at a version that meets its constraint; an error
    // otherwise. Each edge is checked once.
    bool fits(const Edge& via, const std::string& neededBy) {
        if (!checked_.insert(via.name + '\n' + via.dep).second) return true;
        const srcinfo::Dependency want = srcinfo::splitDependency(via.dep);
        const std::vector<srcinfo::Offer>& offered = offers_[via.name];
        for (const srcinfo::Offer& o : offered) {
            if (o.name != want.name) continue;
            if (want.op.empty()) return true;
            // As pacman: a provide without a version meets no constraint.
            if (!o.version) continue;
            auto cmp = world_.compareVersions(*o.version, want.version);
            if (cmp.error) {
                cannotCheck(via.name, *cmp.error);
                return false;
            }
            if (meets(cmp.value, want.op)) return true;
        }
        std::string what;
        for (const srcinfo::Offer& o : offered) {
            if (!what.empty()) what += ", ";
            if (o.provided)
                what += shown(o.name + (o.version ? "=" + *o.version : ""));
            else
                what += shown(o.name) + " " + shown(*o.version);
        }
        return failNeeded(
            via, neededBy,
            "the clone of " + shown(via.name) + " offers " + (what.empty() ? "no package" : what));
    }

    // A clone made for some of its packages must build each of them.
    bool membersBuilt() {
        for (const auto& [clone, members] : members_) {
            for (const std::string& m : members) {
                if (!member(clone, m)) {
                    err_ << "error: the clone of " << shown(clone) << " builds no package "
                         << shown(m) << '\n';
                    return false;
                }
            }
        }
        return true;
    }

    // The package `name` that the clone `clone` builds, with its version.
    std::optional<Member> member(const std::string& clone, const std::string& name) {
        for (const srcinfo::Offer& o : offers_[clone])
            if (!o.provided && o.name == name) return Member{o.name, *o.version};
        return std::nullopt;
    }

    // makepkg checks the signatures of a package's sources only when its
    // turn comes, after what comes before it was built and installed: a key
    // the keyring lacks is said before the first build. A warning only:
    // where gpg cannot tell, makepkg will.
    bool warnMissingKeys() {
        std::vector<pgpkeys::PackageKeys> plan;
        std::vector<std::string> all;
        for (const std::string& name : order_) {
            const auto keys = keys_.find(name);
            if (keys == keys_.end()) continue;
            plan.push_back({name, keys->second});
            all.insert(all.end(), keys->second.begin(), keys->second.end());
        }
        if (plan.empty()) return true;
        const auto missing = world_.missingKeys(all);  // one question for every key
        for (const std::string& line : pgpkeys::warnings(plan, missing.value, missing.error))
            err_ << line << '\n';
        return true;
    }

    static bool meets(int cmp, const std::string& op) {
        if (op == "<") return cmp < 0;
        if (op == "<=") return cmp <= 0;
        if (op == "=") return cmp == 0;
        if (op == ">=") return cmp >= 0;
        return cmp > 0;  // ">"
    }

    // Puts every AUR dependency after its own ones, the target last; a
    // cycle is an error.
    bool order() {
        // Every edge leads to the clone that has its name, also one met
        // before that name was looked up.
        for (auto& [pkg, edges] : edges_) {
            for (Edge& e : edges)
                if (auto r = resolved_.find(e.name); r != resolved_.end()) e.name = r->second;
        }
        std::map<std::string, int> state;  // absent: not seen; 1: on the path; 2: placed
        std::vector<std::string> path;
        auto visit = [&](auto& self, const std::string& pkg) -> bool {
            state[pkg] = 1;
            path.push_back(pkg);
            for (const Edge& e : edges_[pkg]) {
                if (state[e.name] == 1) {
                    std::vector<std::string> cycle(std::find(path.begin(), path.end(), e.name),
                                                   path.end());
                    cycle.push_back(e.name);
                    return failNeeded(e, pkg, "dependency cycle " + joinShown(cycle, " -> "));
                }
                if (state[e.name] == 0 && !self(self, e.name)) return false;
            }
            path.pop_back();
            state[pkg] = 2;
            order_.push_back(pkg);
            return true;
        };
        return visit(visit, targetClone_);
    }

    // Every clone is checked before the first build; then each is built
    // after its own line, the target without --asdeps. The first build
    // that fails, or a stop, ends it: nothing that needs it is built.
    bool buildAll() {
        for (const std::string& name : order_) {
            if (auto why = world_.buildRefused(name)) {
                err_ << "error: " << *why << '\n';
                return false;
            }
        }
        // --asdeps would also turn a package that the user installed
        // explicitly, and that is only rebuilt here for a newer version,
        // into a dependency, and so an orphan to be cleaned away later: one
        // installed as itself (not only through a provider) keeps its
        // reason. One question for every dependency built.
        std::vector<std::string> names;
        for (const std::string& name : order_) {
            if (name == targetClone_) continue;
            const std::vector<Member> some = only(name);
            if (some.empty()) names.push_back(name);
            for (const Member& m : some) names.push_back(m.name);
        }
        auto installed = names.empty() ? WorldReply<std::vector<std::string>>{}
                                       : world_.installedAsThemselves(names);
        if (installed.error) {
            err_ << "error: cannot tell which packages are installed: " << *installed.error << '\n';
            return false;
        }
        const auto isInstalled = [&](const std::string& n) {
            return std::find(installed.value.begin(), installed.value.end(), n) !=
                   installed.value.end();
        };
        for (const std::string& name : order_) {
            if (world_.stopping()) return false;
            out_ << "building/installing: " << shown(name) << '\n';
            out_.flush();
            err_.flush();
            const std::vector<Member> some = only(name);
            const bool asDependency =
                name != targetClone_ &&
                (some.empty() ? !isInstalled(name)
                              : std::none_of(some.begin(), some.end(),
                                             [&](const Member& m) { return isInstalled(m.name); }));
            const BuildOutcome built = world_.build(name, asDependency, some);
            if (built.kind == BuildOutcome::Kind::Installed) continue;
            if (!built.files.empty())
                err_ << "warning: " << shown(name) << " was built but not installed; to install "
                     << "it: " << rescue::installCommand(built.files, asDependency) << '\n';
            if (built.kind == BuildOutcome::Kind::NotInstalled && built.files.empty() &&
                built.problems.empty())
                err_ << "error: " << shown(name) << " was built, but its package files were not "
                     << "found\n";
            for (const std::string& problem : built.problems)
                err_ << advice::keptClone(name, problem);
            return false;
        }
        return true;
    }

    // The packages of the clone `name` to install: all of them (none
    // named) unless it was made for some of its packages only.
    std::vector<Member> only(const std::string& name) {
        const auto members = members_.find(name);
        if (members == members_.end()) return {};
        std::vector<Member> wanted;
        for (const std::string& m : members->second) wanted.push_back(*member(name, m));
        const auto isPackage = [](const srcinfo::Offer& o) { return !o.provided; };
        const auto& offered = offers_[name];
        if (wanted.size() ==
            static_cast<size_t>(std::count_if(offered.begin(), offered.end(), isPackage)))
            return {};  // every package it builds
        return wanted;
    }

    void removeClone(const std::string& name) {
        if (auto failure = world_.remove(name))
            err_ << "warning: failed to remove " << shown(name) << ": " << *failure << '\n';
    }

    // The dependency strings of `info` as pacman reads them, each once,
    // without those that `info` builds itself, into `deps`; or the error
    // (after "error: ") about one that velk would refuse as a typed name.
    std::optional<std::string> checkedDependencies(const std::string& pkg,
                                                   const srcinfo::SrcInfo& info,
                                                   std::vector<std::string>& deps) {
        const std::vector<std::string> own = srcinfo::providedNames(info, arch());
        for (const std::string& raw : srcinfo::dependencies(info, arch())) {
            const srcinfo::Dependency d = srcinfo::splitDependency(raw);
            if (!d.valid())
                return "invalid dependency " + base::quote(raw) + ", needed by " + shown(pkg) +
                       ": expected a name, or a name, one of <, <=, =, >=, > and a version";
            // Names from a .SRCINFO become directories and URLs just as typed ones.
            if (auto problem = packageNameProblem(d.name))
                return "invalid package name " + base::quote(d.name) + ", needed by " + shown(pkg) +
                       ": " + *problem;
            if (std::find(own.begin(), own.end(), d.name) != own.end()) continue;
            if (std::find(deps.begin(), deps.end(), d.text()) == deps.end())
                deps.push_back(d.text());
        }
        return std::nullopt;
    }

    // Tells of each of `deps` not told yet whether only the AUR has it:
    // one pacman -T for them all, one -Sp for what no installed package
    // satisfies. The error, or nullopt.
    std::optional<std::string> ask(const std::vector<std::string>& deps) {
        std::vector<std::string> open;
        for (const std::string& dep : deps)
            if (fromAur_.count(dep) == 0 && std::find(open.begin(), open.end(), dep) == open.end())
                open.push_back(dep);
        if (open.empty()) return std::nullopt;
        auto missing = world_.unsatisfied(open);
        if (missing.error) return missing.error;
        auto aur = missing.value.empty() ? WorldReply<std::vector<std::string>>{}
                                         : world_.notInRepositories(missing.value);
        if (aur.error) return aur.error;
        // What is not the AUR's makepkg -s installs.
        for (const std::string& dep : open)
            fromAur_[dep] = std::find(aur.value.begin(), aur.value.end(), dep) != aur.value.end();
        return std::nullopt;
    }

    // Of `deps`, those that neither the installed packages nor the sync
    // repositories satisfy, one edge per package name; nullopt after an error.
    std::optional<std::vector<Edge>> fromTheAur(const std::string& pkg,
                                                const std::vector<std::string>& deps) {
        if (auto why = ask(deps)) return cannotCheck(pkg, *why);
        std::vector<Edge> aur;
        for (const std::string& dep : deps) {
            if (!fromAur_.at(dep)) continue;
            std::string name = srcinfo::splitDependency(dep).name;
            auto same = [&](const Edge& e) { return e.name == name; };
            if (std::none_of(aur.begin(), aur.end(), same)) aur.push_back({std::move(name), dep});
        }
        return aur;
    }

    // The work of the walk done ahead, a level of the dependency graph at a
    // time, from the clone `root` (read already): one pacman question of
    // each kind for all the dependencies of a level, then its AUR packages
    // cloned at once. Nothing is printed here: the depth-first walk then
    // takes the answers and the clones in its own order and prints what a
    // walk without them prints, doing itself whatever is not done yet. The
    // first failure ends the work ahead; the walk meets it in its turn.
    void prefetch(const std::string& root) {
        std::set<std::string> seen = known_;
        seen.insert(root);
        std::vector<std::string> level = {root};
        while (!level.empty()) {
            std::vector<std::string> all;  // every dependency string of the level
            for (const std::string& pkg : level) {
                auto read = readSrcinfo(pkg);
                if (read.error || !read.value) continue;
                const srcinfo::Parsed parsed = srcinfo::parse(*read.value);
                // The walk stops at an unreadable one: nothing of it is asked.
                if (!parsed.info || checkedDependencies(pkg, *parsed.info, all)) return;
            }
            if (ask(all)) return;
            std::vector<std::string> next;
            for (const std::string& dep : all) {
                if (!fromAur_.at(dep)) continue;
                std::string name = srcinfo::splitDependency(dep).name;
                if (seen.insert(name).second) next.push_back(std::move(name));
            }
            std::vector<std::string> ready;
            bool failed = false;
            for (const std::string& name : next) {
                auto why = world_.prepareClone(name);
                ahead_.push_back(name);
                prepared_[name] = why;
                if ((failed = why.has_value())) break;
                ready.push_back(name);
            }
            if (ready.empty()) return;
            const std::vector<std::optional<CloneOutcome>> got = world_.cloneAll(ready);
            level.clear();
            for (size_t i = 0; i < ready.size(); ++i) {
                if (!got[i]) continue;
                cloned_[ready[i]] = *got[i];
                if (got[i]->kind != CloneOutcome::Kind::Cloned)
                    failed = true;
                else if (world_.holdsPkgbuild(ready[i]))
                    level.push_back(ready[i]);  // else the walk asks the RPC
            }
            if (failed) return;
        }
    }

    // World::prepareClone(), or its answer got ahead.
    std::optional<std::string> prepare(const std::string& name) {
        const auto p = prepared_.find(name);
        if (p == prepared_.end()) return world_.prepareClone(name);
        std::optional<std::string> why = std::move(p->second);
        prepared_.erase(p);
        // Made ahead, but velk has been told to stop since: no clone is
        // taken up any more (one cloned ahead goes with the rest at the end).
        if (!why && world_.stopping()) {
            if (cloned_.count(name) == 0) removeClone(name);
            return "interrupted";
        }
        return why;
    }

    // World::clone(), or its outcome got ahead.
    CloneOutcome takeClone(const std::string& name) {
        const auto c = cloned_.find(name);
        if (c == cloned_.end()) return world_.clone(name);
        CloneOutcome got = std::move(c->second);
        cloned_.erase(c);
        return got;
    }

    // World::readSrcinfo(), each clone read once.
    WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) {
        const auto r = srcinfos_.find(name);
        if (r != srcinfos_.end()) return r->second;
        auto read = world_.readSrcinfo(name);
        if (!read.error) srcinfos_[name] = read;
        return read;
    }

    const std::string& arch() {
        if (!arch_) arch_ = world_.architecture();
        return *arch_;
    }

    // "error: DEP, needed by PKG: WHY", or "error: DEP: WHY" for the name
    // typed; always false.
    bool failNeeded(const Edge& e, const std::string& neededBy, const std::string& why) {
        err_ << "error: " << shown(e.dep);
        if (!neededBy.empty()) err_ << ", needed by " << shown(neededBy);
        err_ << ": " << why << '\n';
        return false;
    }

    std::nullopt_t cannotCheck(const std::string& pkg, const std::string& why) {
        err_ << "error: cannot check the dependencies of " << shown(pkg) << ": " << why << '\n';
        return std::nullopt;
    }

    static constexpr const char* kNotFound =
        "found neither in the sync repositories nor in the aur";

    const std::string& target_;
    std::string targetClone_;  // the clone that builds the target
    World& world_;
    cli::Output& out_;
    cli::Output& err_;
    std::optional<std::string> arch_;
    std::set<std::string> known_;  // the target and every AUR dependency announced
    std::map<std::string, std::vector<Edge>> edges_;
    std::map<std::string, std::vector<srcinfo::Offer>> offers_;  // of every clone read
    std::set<std::string> checked_;    // "NAME\nDEP" of the edges found to fit
    std::vector<std::string> clones_;  // what was cloned, target first, in clone order
    std::vector<std::string> order_;   // the build order, dependencies first, target last
    std::map<std::string, std::string> resolved_;  // a name announced -> the clone that has it
    // The clones made for some of their packages only (through the RPC),
    // with those packages; the others install everything they build.
    std::map<std::string, std::vector<std::string>> members_;
    std::map<std::string, std::vector<std::string>> keys_;  // clone -> its validpgpkeys
    std::map<std::string, bool> fromAur_;  // dependency string -> whether only the AUR has it
    // Got ahead of the walk (prefetch), until the walk takes them: the
    // clones prepared, in order, and what preparing and cloning them gave.
    std::vector<std::string> ahead_;
    std::map<std::string, std::optional<std::string>> prepared_;
    std::map<std::string, CloneOutcome> cloned_;
    std::map<std::string, WorldReply<std::optional<std::string>>> srcinfos_;
};

}  // namespace

std::vector<std::optional<CloneOutcome>> World::cloneAll(const std::vector<std::string>& names) {
    std::vector<std::optional<CloneOutcome>> got(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        got[i] = clone(names[i]);
        if (got[i]->kind != CloneOutcome::Kind::Cloned) break;
    }
    return got;
}

bool install(const std::string& target, World& world, cli::Output& out, cli::Output& err) {
    return Pipeline(target, world, out, err).run();
}

}  // namespace cmd::aurdeps
