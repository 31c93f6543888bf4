// The walk that resolve() makes, in three parts: the walk of the graph a
// level at a time (resolve.cpp), the clones it makes and reads (clones.cpp),
// and what it asks of the RPC (records.cpp). Only those three include it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/output.hpp"
#include "cmd/plan.hpp"
#include "cmd/world.hpp"

namespace cmd::aurdeps::walk {

inline constexpr const char* kNotFound = "found neither in the sync repositories nor in the aur";

// A name to clone, and every need that asked for it.
struct Wanted {
    std::string name;
    std::vector<Need> needs;
    std::optional<rpc::Package> record;  // where the RPC named it
};

// An edge of the graph: the base at this place of the plan needs `dep`.
struct Edge {
    size_t base;
    std::string dep;
};

// The one of `level` that is called `name`, or nullptr.
Wanted* pending(std::vector<Wanted>& level, const std::string& name);

// A name from outside (the RPC, a .SRCINFO) becomes a URL, a directory and
// an argument: it must be one the AUR can hold, and clone as itself.
std::optional<std::string> nameProblem(const std::string& name);

// The record of a provider found by a search, which tells no more than that.
rpc::Package recordOf(const rpc::Found& found);

class Walk {
public:
    Walk(World& world, cli::Output& out, cli::Output& err, std::vector<std::string>& clones)
        : world_(world), out_(out), err_(err), clones_(clones) {}

    // The plan of `typed`, or nullopt after one error line.
    std::optional<Plan> run(const std::vector<std::string>& typed);

private:
    // The walk itself, in resolve.cpp.

    // One level: what `edges` lead to is asked (pacman, and the RPC for
    // the names it may have to know), the AUR's names get their bases, the
    // bases the RPC named start to clone, and the dependencies that their
    // records give are the next level's edges. nullopt after an error.
    std::optional<std::vector<Edge>> step(const std::vector<Edge>& edges, bool top);

    // Keeps the RPC's records of `names`; where it cannot be asked, says so
    // once, and the clones tell from then on.
    void learn(const std::vector<std::string>& names, WorldReply<std::vector<rpc::Package>> info);

    // The bases for the names of `next`: from the RPC's record or its one
    // provider, cloned in the background, their records' dependencies the
    // edges returned; the others cloned by name now, their .SRCINFOs' the
    // edges. nullopt after an error.
    std::optional<std::vector<Edge>> place(std::vector<Wanted>& next);

    // Drops what only a record asked for: a need is kept where it was
    // typed, or where the base that needs it is kept and its .SRCINFO asks
    // for it; a base is kept while any need is.
    void prune();

    void add(Wanted&& w);

    // Adds `needs` to `b`; the package that meets each is told once the
    // clone is read.
    void attach(PlanBase& b, const std::vector<Need>& needs);

    // The dependency strings of the bases from `first` on, read from their
    // .SRCINFO, added to `edges`; false after an error.
    bool edgesOf(size_t first, std::vector<Edge>& edges);

    // The .SRCINFO's dependencies of the base `i` that its record did not
    // name (all of them where it had none), added to `edges`.
    bool srcinfoEdges(size_t i, std::vector<Edge>& edges);

    // The dependency strings of `b` as pacman reads them, each once,
    // without those that `b` builds itself, into `deps`; or the error
    // (after "error: ") about one that is no name the AUR can hold.
    std::optional<std::string> checkedDependencies(const PlanBase& b,
                                                   std::vector<std::string>& deps);

    // Whether the plan or a record tells the base of `name` already.
    bool known(const std::string& name);

    PlanBase* located(const std::string& name);

    // The base of that name, or the one that builds the package `name`.
    PlanBase* inPlan(const std::string& base);
    PlanBase* builder(const std::string& name);

    static bool typedByName(const Wanted& w);

    std::nullopt_t fail(const Wanted& w, const std::string& why);

    bool failNeed(const Need& n, const std::string& why);

    // The clones, in clones.cpp.

    // Clones the level by its names, and the bases the RPC names for those
    // whose clone holds no PKGBUILD; each becomes a base of the plan.
    bool cloneLevel(std::vector<Wanted>& level);

    // Prepares every one of `ws` and prints their lines: their names, or
    // nullopt after an error.
    std::optional<std::vector<std::string>> announce(const std::vector<Wanted>& ws);

    // Prepares and clones every one of `ws` at once, after their lines.
    bool cloneAll(const std::vector<Wanted>& ws);

    // Waits for the clones in the background and reads them: what their
    // .SRCINFOs need beyond their records goes to `edges`.
    bool settle(std::vector<Edge>& edges);

    // Reads the .SRCINFO of every base from `first` on.
    bool readFrom(size_t first);

    // Reads the .SRCINFO of the base `i`.
    bool readBase(size_t i);

    // A clone that cannot be made or used: in the tool's words for a name
    // typed, else after the need that asked for it.
    bool failClone(const Wanted& w, const std::string& why);

    void removeClone(const std::string& name);

    void forget(const std::string& name);

    // What is asked of the RPC, in records.cpp.

    // The bases that the RPC names for `empty` (names whose clone holds no
    // PKGBUILD), with their needs; those of a base in the plan already go
    // to it. nullopt after an error.
    std::optional<std::vector<Wanted>> locate(std::vector<Wanted>& empty);

    // The one AUR package that provides the name `w`, through the RPC, into
    // `one` (left empty where none does); false after an error.
    bool oneProvider(const Wanted& w, std::optional<rpc::Found>& one);

    // The one AUR package that provides the name `w`, or the error that
    // none does.
    std::optional<rpc::Found> provide(const Wanted& w);

    // A name and a base from the RPC become a clone's URL and directory:
    // they must be names the AUR can hold.
    bool nameFromRpc(const Wanted& w, const rpc::Found& p);

    // A second package of one base: what it needs is needed too.
    static void mergeRecord(Wanted& w, const rpc::Package& more);

    // The dependency strings of the record of `w` as pacman reads them,
    // each once; those it provides itself left out, and those that are no
    // valid name left to its .SRCINFO to tell.
    static std::vector<std::string> recordDependencies(const Wanted& w);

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

}  // namespace cmd::aurdeps::walk
