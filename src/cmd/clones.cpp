// The clones of the walk: announcing them ("cloning:"), cloning a level by
// its names at once or starting its bases in the background and waiting for
// them, telling their failures, and reading each clone's .SRCINFO into the
// plan. Also what World does by default to clone in the background.
#include <algorithm>
#include <map>

#include "base/quote.hpp"
#include "cmd/walk.hpp"

namespace cmd::aurdeps {

namespace walk {

using srcinfo::shown;

bool Walk::cloneLevel(std::vector<Wanted>& level) {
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

std::optional<std::vector<std::string>> Walk::announce(const std::vector<Wanted>& ws) {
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

bool Walk::cloneAll(const std::vector<Wanted>& ws) {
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

bool Walk::settle(std::vector<Edge>& edges) {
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

bool Walk::readFrom(size_t first) {
    for (size_t i = first; i < plan_.bases.size(); ++i)
        if (!readBase(i)) return false;
    return true;
}

bool Walk::readBase(size_t i) {
    {
        PlanBase& b = plan_.bases[i];
        auto read = world_.readSrcinfo(b.name);
        if (read.error) {
            err_ << "error: cannot read " << shown(b.name) << "/.SRCINFO: " << *read.error << '\n';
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

bool Walk::failClone(const Wanted& w, const std::string& why) {
    if (typedByName(w)) {
        err_ << "error: " << why << '\n';
        return false;
    }
    return failNeed(w.needs.front(), why);
}

void Walk::removeClone(const std::string& name) {
    forget(name);
    if (auto failure = world_.remove(name))
        err_ << "warning: failed to remove " << shown(name) << ": " << *failure << '\n';
}

void Walk::forget(const std::string& name) {
    clones_.erase(std::remove(clones_.begin(), clones_.end(), name), clones_.end());
}

}  // namespace walk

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

}  // namespace cmd::aurdeps
