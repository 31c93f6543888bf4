#include "cmd/aurdeps.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/quote.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/srcinfo.hpp"

namespace cmd::aurdeps {

namespace {

// An AUR package that another one needs, and the dependency string that
// said so (for the messages).
struct Edge {
    std::string name;
    std::string dep;
};

std::string join(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : sep) + item;
    return s;
}

class Resolver {
public:
    Resolver(const std::string& target, World& world, cli::Output& out, cli::Output& err,
             Plan& plan)
        : target_(target), world_(world), out_(out), err_(err), plan_(plan) {
        known_.insert(target);
    }

    // Clones and reads, depth first, the AUR dependencies of `pkg` (already
    // cloned), so that each "aur dependencies:" line follows the cloning
    // line of the package it belongs to. `via` is the edge that led here;
    // none for the target.
    bool discover(const std::string& pkg, const Edge* via, const std::string& neededBy) {
        auto read = world_.readSrcinfo(pkg);
        if (read.error) {
            err_ << "error: cannot read " << pkg << "/.SRCINFO: " << *read.error << '\n';
            return false;
        }
        if (!read.value) {
            if (via == nullptr) return true;  // a target without one: as ever
            err_ << "error: " << via->dep << ", needed by " << neededBy
                 << ": found neither in the sync repositories nor in the aur\n";
            return false;
        }
        srcinfo::Parsed parsed = srcinfo::parse(*read.value);
        if (!parsed.info) {
            err_ << "error: " << pkg << "/.SRCINFO line " << parsed.error.line << ": "
                 << parsed.error.what << '\n';
            return false;
        }

        auto deps = checkedDependencies(pkg, *parsed.info);
        if (!deps) return false;
        if (deps->empty()) return true;
        auto aur = fromTheAur(pkg, *deps);
        if (!aur) return false;
        edges_[pkg] = *aur;

        std::vector<std::string> fresh;
        for (const Edge& e : *aur) {
            if (known_.insert(e.name).second) fresh.push_back(e.name);
        }
        if (fresh.empty()) return true;
        out_ << "aur dependencies: " << join(fresh, " ") << '\n';
        for (const Edge& e : *aur) {
            if (std::find(fresh.begin(), fresh.end(), e.name) == fresh.end()) continue;
            if (auto why = world_.cloneRefused(e.name)) {
                err_ << "error: " << e.dep << ", needed by " << pkg << ": " << *why << '\n';
                return false;
            }
            out_ << "cloning: " << kAurBase << e.name << '\n';
            out_.flush();
            err_.flush();
            if (auto failure = world_.clone(e.name)) {
                err_ << "error: " << e.dep << ", needed by " << pkg << ": " << *failure << '\n';
                return false;
            }
            plan_.clones.push_back(e.name);
            if (!discover(e.name, &e, pkg)) return false;
        }
        return true;
    }

    // Puts every AUR dependency after its own ones; a cycle is an error.
    bool order() {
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
                    err_ << "error: " << e.dep << ", needed by " << pkg << ": dependency cycle "
                         << join(cycle, " -> ") << '\n';
                    return false;
                }
                if (state[e.name] == 0 && !self(self, e.name)) return false;
            }
            path.pop_back();
            state[pkg] = 2;
            if (pkg != target_) plan_.order.push_back(pkg);
            return true;
        };
        return visit(visit, target_);
    }

private:
    // The dependency strings of `info` as pacman reads them, each once,
    // without those that `info` builds itself; nullopt after an error about
    // one that velk would refuse as a typed name.
    std::optional<std::vector<std::string>> checkedDependencies(const std::string& pkg,
                                                                const srcinfo::SrcInfo& info) {
        const std::vector<std::string> own = srcinfo::providedNames(info, arch());
        std::vector<std::string> deps;
        for (const std::string& raw : srcinfo::dependencies(info, arch())) {
            const srcinfo::Dependency d = srcinfo::splitDependency(raw);
            if (!d.valid()) {
                err_ << "error: invalid dependency " << base::quote(raw) << ", needed by " << pkg
                     << ": expected a name, or a name, one of <, <=, =, >=, > and a version\n";
                return std::nullopt;
            }
            // Names from a .SRCINFO become directories and URLs just as typed ones.
            if (auto problem = packageNameProblem(d.name)) {
                err_ << "error: invalid package name " << base::quote(d.name) << ", needed by "
                     << pkg << ": " << *problem << '\n';
                return std::nullopt;
            }
            if (std::find(own.begin(), own.end(), d.name) != own.end()) continue;
            if (std::find(deps.begin(), deps.end(), d.text()) == deps.end())
                deps.push_back(d.text());
        }
        return deps;
    }

    // Of `deps`, those that neither the installed packages nor the sync
    // repositories satisfy, one edge per package name; nullopt after an error.
    std::optional<std::vector<Edge>> fromTheAur(const std::string& pkg,
                                                const std::vector<std::string>& deps) {
        auto missing = world_.unsatisfied(deps);
        if (missing.error) return cannotCheck(pkg, *missing.error);
        std::vector<Edge> aur;
        for (const std::string& dep : deps) {
            const auto& m = missing.value;
            if (std::find(m.begin(), m.end(), dep) == m.end()) continue;
            auto inRepos = world_.inRepositories(dep);
            if (inRepos.error) return cannotCheck(pkg, *inRepos.error);
            if (inRepos.value) continue;  // makepkg -s installs it
            std::string name = srcinfo::splitDependency(dep).name;
            auto same = [&](const Edge& e) { return e.name == name; };
            if (std::none_of(aur.begin(), aur.end(), same)) aur.push_back({std::move(name), dep});
        }
        return aur;
    }

    const std::string& arch() {
        if (!arch_) arch_ = world_.architecture();
        return *arch_;
    }

    std::nullopt_t cannotCheck(const std::string& pkg, const std::string& why) {
        err_ << "error: cannot check the dependencies of " << pkg << ": " << why << '\n';
        return std::nullopt;
    }

    const std::string& target_;
    World& world_;
    cli::Output& out_;
    cli::Output& err_;
    Plan& plan_;
    std::optional<std::string> arch_;
    std::set<std::string> known_;  // the target and every AUR dependency announced
    std::map<std::string, std::vector<Edge>> edges_;
};

}  // namespace

Plan resolve(const std::string& target, World& world, cli::Output& out, cli::Output& err) {
    Plan plan;
    Resolver r(target, world, out, err, plan);
    plan.ok = r.discover(target, nullptr, {}) && r.order();
    if (!plan.ok) plan.order.clear();
    return plan;
}

bool buildAll(const Plan& plan, World& world, cli::Output& out, cli::Output& err) {
    for (const std::string& name : plan.order) {
        if (world.stopping()) return false;
        out << "building/installing: " << name << '\n';
        out.flush();
        err.flush();
        if (!world.build(name)) return false;
    }
    return true;
}

void removeClones(const Plan& plan, World& world, cli::Output& err) {
    for (const std::string& name : plan.clones) {
        if (auto failure = world.remove(name))
            err << "warning: failed to remove " << name << ": " << *failure << '\n';
    }
}

}  // namespace cmd::aurdeps
