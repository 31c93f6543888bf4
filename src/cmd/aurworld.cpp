// The real machine behind aurdeps::World: git, pacman, vercmp and makepkg
// started through the process layer (never a shell), the clone directories
// made and checked through sys.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <utility>

#include "base/os_texts.hpp"
#include "base/quote.hpp"
#include "cmd/pacman.hpp"
#include "cmd/pgpkeys.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/rescue.hpp"
#include "cmd/stall.hpp"
#include "cmd/world.hpp"
#include "sys/capture.hpp"
#include "sys/fs.hpp"
#include "sys/interrupt.hpp"
#include "sys/own_dir.hpp"
#include "sys/process.hpp"

namespace cmd::aurdeps {

namespace {

// A .SRCINFO of a real package is a few kilobytes.
constexpr std::size_t kMaxSrcinfo = 1 << 20;

// A question's first tool call, run ahead together with others': the
// question is asked once through a runner that only notes the child it
// would start, that child runs, and the question is asked again through a
// runner that gives its first call what that child got and runs any
// further one as ever. The same arguments make the same first call.
struct Ahead {
    std::optional<sys::Child> child;
    sys::Split split;
    bool used = false;

    pacman::Runner notePacman() {
        return [this](const sys::Child& c) {
            if (!child) child = pacman::splitChild(c, split);
            return sys::Split{};
        };
    }
    sys::SplitRunner noteSplit() {
        return
            [this](const std::string& program, const std::vector<std::string>& args, size_t limit) {
                if (!child)
                    child = sys::Child{
                        .program = program, .args = args, .split = &split, .splitLimit = limit};
                return sys::Split{};
            };
    }
    // The first answer, if it is still to be given.
    std::optional<sys::Split> first() {
        if (used || !child) return std::nullopt;
        used = true;
        return std::move(split);
    }
};

// "TOOL failed: REASON", then what the tool printed, on the next lines.
std::string failure(const char* what, const sys::Outcome& o, const std::string& captured) {
    return std::string(what) + " failed: " + o.text() + '\n' + captured;
}

class SystemWorld : public World {
public:
    SystemWorld(sys::InterruptGuard& guard, const std::string& aurUrl)
        : guard_(guard), aurUrl_(aurUrl), pacman_(pacman::systemRunner(guard)) {}

    std::string architecture() override { return sys::machineArchitecture(); }

    std::string aurUrl() override { return aurUrl_; }

    std::optional<std::string> prepareClone(const std::string& name) override {
        if (guard_.stopping()) return "interrupted";
        // Made here with an exclusive mkdir: git accepts the empty
        // directory, and "velk made it" is then a fact, not a guess from a
        // look before git started.
        const sys::Made made = sys::makeOwnDirectory(name);
        if (made.id) {
            made_[name] = *made.id;
            return std::nullopt;
        }
        // Something of that name is there. An empty directory or a link is
        // refused as ever; anything else git refuses by itself, in its own
        // words. Any other failure to make it is git's to report as well.
        if (made.error == EEXIST) {
            if (auto why = cloneBlocked(name))
                return "cannot clone into " + base::quote(name) + ": " + *why;
        }
        return std::nullopt;
    }

    CloneOutcome clone(const std::string& name) override {
        std::string captured;
        sys::Child git = gitClone(name, captured);
        return cloned(name, sys::run(git), captured);
    }

    std::vector<std::optional<CloneOutcome>> cloneAll(
        const std::vector<std::string>& names) override {
        // Each git on its own captured output, all waited for; one that
        // fails starts no more.
        std::vector<std::string> captured(names.size());
        std::vector<sys::Child> children;
        for (size_t i = 0; i < names.size(); ++i)
            children.push_back(gitClone(names[i], captured[i]));
        const std::vector<sys::Outcome> ended =
            sys::runAll(children, sys::kMaxJobs, sys::OnFailure::StartNoMore);
        std::vector<std::optional<CloneOutcome>> got(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            if (ended[i].kind != sys::Outcome::Kind::NotRun)
                got[i] = cloned(names[i], ended[i], captured[i]);
        return got;
    }

    void startClones(const std::vector<std::string>& names) override {
        queued_.insert(queued_.end(), names.begin(), names.end());
    }

    std::vector<Cloned> finishClones() override {
        while (!queued_.empty()) runClones(queued_.size(), {});
        return std::exchange(cloned_, {});
    }

    LevelAnswers askLevel(const std::vector<std::string>& deps,
                          const std::vector<std::string>& names) override {
        // Nothing to run beside pacman: -Sp only for what -T leaves.
        if (names.empty() && queued_.empty()) return World::askLevel(deps, names);
        Ahead t, sp, info;
        (void)pacman::unsatisfied(deps, t.notePacman());
        (void)pacman::notInRepositories(deps, sp.notePacman());
        if (!names.empty()) (void)rpc::info(aurUrl_, names, info.noteSplit());
        std::vector<Ahead*> ahead;
        for (Ahead* a : {&t, &sp, &info})
            if (a->child) ahead.push_back(a);
        // The clones started meanwhile fill what the questions leave free.
        runClones(sys::kMaxJobs - ahead.size(), ahead);
        const auto replay = [this](Ahead& a) -> pacman::Runner {
            return [this, &a](const sys::Child& c) {
                if (auto got = a.first()) {
                    pacman::ended(got->outcome, guard_);
                    return std::move(*got);
                }
                return pacman_(c);
            };
        };
        LevelAnswers r;
        auto unsatisfied = pacman::unsatisfied(deps, replay(t));
        r.unsatisfied = {std::move(unsatisfied.value), std::move(unsatisfied.error)};
        auto repos = pacman::notInRepositories(deps, replay(sp));
        r.notInRepositories = {std::move(repos.value), std::move(repos.error)};
        if (!names.empty()) {
            auto found = rpc::info(aurUrl_, names,
                                   [&info](const std::string& program,
                                           const std::vector<std::string>& args, size_t limit) {
                                       if (auto got = info.first()) return std::move(*got);
                                       return sys::runSplit(program, args, limit);
                                   });
            r.info = {std::move(found.value), std::move(found.error)};
        }
        return r;
    }

    bool holdsPkgbuild(const std::string& name) override {
        // Whatever is there under that name counts; makepkg tells what is
        // wrong with it.
        return sys::readRegularFile(dirs_.at(name).fd(), "PKGBUILD", 0).kind !=
               sys::FileRead::Kind::Missing;
    }

    WorldReply<std::vector<rpc::Package>> aurInfo(const std::vector<std::string>& names) override {
        auto r = rpc::info(aurUrl_, names, sys::runSplit);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<std::vector<rpc::Package>> aurRecords(
        const std::vector<std::string>& names) override {
        return aurInfo(names);
    }

    WorldReply<std::vector<std::string>> orphans() override {
        auto r = pacman::orphans(pacman_);
        return {std::move(r.value), std::move(r.error)};
    }

    bool inputIsTerminal() override { return isatty(STDIN_FILENO) == 1; }

    WorldReply<std::vector<rpc::Found>> aurProviders(const std::string& name) override {
        auto r = rpc::providers(aurUrl_, name, sys::runSplit);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<std::vector<std::string>> aurSimilar(const std::string& name) override {
        auto r = rpc::similarNames(aurUrl_, name, sys::runSplit);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<std::vector<std::string>> missingKeys(
        const std::vector<std::string>& keys) override {
        auto r = pgpkeys::missingKeys(keys, sys::runSplit);
        return {std::move(r.keys), std::move(r.error)};
    }

    WorldReply<std::optional<std::string>> readSrcinfo(const std::string& name) override {
        // Through the checked directory; not followed through a link, nor
        // waited on when a fifo: the clone is the AUR's content, not velk's.
        const sys::FileRead r = sys::readRegularFile(dirs_.at(name).fd(), ".SRCINFO", kMaxSrcinfo);
        switch (r.kind) {
            case sys::FileRead::Kind::Read:
                return {r.text, std::nullopt};
            case sys::FileRead::Kind::Missing:
                return {};
            case sys::FileRead::Kind::Failed:
                break;
        }
        return {std::nullopt, r.error};
    }

    WorldReply<std::vector<std::string>> unsatisfied(
        const std::vector<std::string>& deps) override {
        auto r = pacman::unsatisfied(deps, pacman_);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<std::vector<std::string>> notInRepositories(
        const std::vector<std::string>& deps) override {
        // As a normal user, printing only: nothing is locked or changed.
        auto r = pacman::notInRepositories(deps, pacman_);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<std::vector<std::string>> installedAsThemselves(
        const std::vector<std::string>& names) override {
        auto r = pacman::installedAsThemselves(names, pacman_);
        return {std::move(r.value), std::move(r.error)};
    }

    WorldReply<int> compareVersions(const std::string& a, const std::string& b) override {
        // vercmp takes exactly two versions and no "--"; it only looks for
        // an option when given one argument.
        std::string captured;
        const sys::Outcome o = run("vercmp", {a, b}, captured);
        if (o.ok()) {
            if (captured == "-1\n") return {-1, std::nullopt};
            if (captured == "0\n") return {0, std::nullopt};
            if (captured == "1\n") return {1, std::nullopt};
        }
        if (o.ok()) return {0, "vercmp failed: unexpected answer\n" + captured};
        return {0, failure("vercmp", o, captured)};
    }

    std::optional<std::string> buildRefused(const std::string& name) override {
        const auto dir = dirs_.find(name);
        std::optional<std::string> why =
            dir == dirs_.end() ? "it was not cloned" : dir->second.recheck();
        if (!why) return std::nullopt;
        made_.erase(name);  // nothing of that name is removed
        return "cannot build in " + base::quote(name) + ": " + *why;
    }

    BuildOutcome build(const std::string& name, bool asDependency,
                       const std::vector<Member>& only) override {
        if (guard_.stopping()) return {};
        if (!only.empty()) return buildSome(name, only);
        std::vector<std::string> args = {"-si", "--noconfirm"};
        if (asDependency) args.insert(args.begin() + 1, "--asdeps");
        const sys::Outcome o = makepkg(name, args);
        if (o.ok()) return {BuildOutcome::Kind::Installed, {}, {}};
        // Built, but installing it failed (a sudo prompt that timed out,
        // a conflict): what took the build's time is kept.
        if (o.kind == sys::Outcome::Kind::Exited && o.code == kInstallFailed)
            return keep(name, packageFiles(name), true);
        return {};
    }

    bool stopping() override { return guard_.stopping(); }

    std::optional<std::string> remove(const std::string& name) override {
        dirs_.erase(name);
        const auto made = made_.find(name);
        if (made == made_.end()) return std::nullopt;  // not ours: it stays
        const sys::DirectoryId id = made->second;
        made_.erase(made);
        return sys::removeOwnTree(name, id);
    }

private:
    // Runs the `ahead` questions' calls and up to `most` of the clones
    // queued, together, at most kMaxJobs at once. Once a clone has failed,
    // none queued starts: they are told as not tried.
    void runClones(size_t most, const std::vector<Ahead*>& ahead) {
        std::vector<sys::Child> children;
        for (Ahead* a : ahead) children.push_back(*a->child);
        std::vector<std::string> names;
        while (!queued_.empty() && names.size() < most) {
            names.push_back(queued_.front());
            queued_.pop_front();
            if (cloneFailed_) cloned_.push_back({names.back(), std::nullopt});
        }
        if (cloneFailed_) names.clear();
        std::vector<std::string> captured(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            children.push_back(gitClone(names[i], captured[i]));
        const std::vector<sys::Outcome> ended =
            sys::runAll(children, sys::kMaxJobs,
                        ahead.empty() ? sys::OnFailure::StartNoMore : sys::OnFailure::RunTheRest);
        for (size_t i = 0; i < ahead.size(); ++i) ahead[i]->split.outcome = ended[i];
        for (size_t i = 0; i < names.size(); ++i) {
            const sys::Outcome& o = ended[ahead.size() + i];
            std::optional<CloneOutcome> got;
            if (o.kind != sys::Outcome::Kind::NotRun) got = cloned(names[i], o, captured[i]);
            if (!got || got->kind != CloneOutcome::Kind::Cloned) cloneFailed_ = true;
            cloned_.push_back({names[i], std::move(got)});
        }
    }

    sys::Child gitClone(const std::string& name, std::string& captured) {
        return {.program = "git",
                .args = {"clone", rpc::cloneUrl(aurUrl_, name)},
                .envChanges = stall::gitEnvironment(),
                .captured = &captured};
    }

    // How the clone `name` went, git having ended as `o`, with `captured`.
    CloneOutcome cloned(const std::string& name, const sys::Outcome& o,
                        const std::string& captured) {
        if (!o.ok()) return {CloneOutcome::Kind::GitFailed, failure("git clone", o, captured)};
        // Why this is enough. velk made the directory with an exclusive
        // mkdir, owned by the user and writable by nobody else, so nobody
        // else can put anything into it. git's arguments stay as they are,
        // so git reaches it by name; where others may rename entries of the
        // working directory (one that is not sticky), the name may lead
        // elsewhere while git runs. So the name is resolved once more, here,
        // into a descriptor (O_NOFOLLOW), and what the descriptor is on is
        // checked: the very directory velk made, still the user's own and
        // closed to others. From then on the clone is never reached by name
        // until its removal: the .SRCINFO is read with openat() on the
        // descriptor and makepkg starts in it through fchdir(), so there is
        // no window between this check and makepkg reading the PKGBUILD. If
        // git wrote into another directory and the name was turned back to
        // velk's, makepkg only finds what git left in velk's own directory.
        const auto made = made_.find(name);
        sys::CheckedDirectory dir = sys::CheckedDirectory::open(
            name, made == made_.end() ? std::nullopt : std::optional(made->second));
        if (made == made_.end() && dir.ok()) {
            dir = {};
            return unusable(name, "it is not a directory velk made");
        }
        if (!dir.ok()) return unusable(name, dir.problem());
        dirs_.insert_or_assign(name, std::move(dir));
        return {};
    }

    // A split base of which only some packages are wanted: makepkg builds
    // them all but installs none (its members may conflict with each
    // other), and pacman installs the wanted ones from their files, found by
    // package name in what makepkg lists after the build (pkgver() may have
    // changed the version that .SRCINFO gives), in one transaction; those
    // to be dependencies are then marked so where not all are.
    BuildOutcome buildSome(const std::string& name, const std::vector<Member>& only) {
        if (!makepkg(name, {"-s", "--noconfirm"}).ok()) return {};
        const std::vector<std::string> built = packageFiles(name);
        std::vector<std::string> files, deps;
        for (const Member& m : only) {
            if (m.asDependency) deps.push_back(m.name);
            for (const std::string& file : built)
                if (packageOf(file) == m.name) files.push_back(file);
        }
        if (files.size() != only.size()) return keep(name, files);
        if (guard_.stopping()) return keep(name, files);
        const bool allDeps = deps.size() == only.size();
        std::vector<std::string> args = {"pacman", "-U", "--noconfirm"};
        if (allDeps) args.emplace_back("--asdeps");
        args.emplace_back("--");
        args.insert(args.end(), files.begin(), files.end());
        if (!sys::run({.program = "sudo", .args = args}).ok()) return keep(name, files, true);
        if (!allDeps && !deps.empty()) {
            std::vector<std::string> mark = {"pacman", "-D", "--asdeps", "--"};
            mark.insert(mark.end(), deps.begin(), deps.end());
            // Installed all the same: a reason left as it was is no failure.
            (void)sys::run({.program = "sudo", .args = mark});
        }
        return {BuildOutcome::Kind::Installed, {}, {}};
    }

    // The package name of a package file NAME-PKGVER-PKGREL-ARCH.EXT.
    static std::string packageOf(const std::string& file) {
        std::string base = file.substr(file.rfind('/') + 1);
        for (int field = 0; field < 3; ++field) {
            const size_t dash = base.rfind('-');
            if (dash == std::string::npos) return {};
            base.erase(dash);
        }
        return base;
    }

    // makepkg ARGS in the clone `name`, on the terminal.
    sys::Outcome makepkg(const std::string& name, const std::vector<std::string>& args) {
        // makepkg starts in the directory checked after the clone, through
        // its descriptor (fchdir in the child), not by the name, which may
        // lead elsewhere by now; the name only gives PWD.
        return sys::run(
            {.program = "makepkg", .args = args, .dir = name, .dirFd = dirs_.at(name).fd()});
    }

    // The package files that the clone `name` builds, as makepkg names them
    // (rescue::packageFiles); none when it cannot tell.
    std::vector<std::string> packageFiles(const std::string& name) {
        std::string captured;
        const sys::Outcome o = sys::run({.program = "makepkg",
                                         .args = {"--packagelist"},
                                         .dir = name,
                                         .dirFd = dirs_.at(name).fd(),
                                         .captured = &captured});
        if (!o.ok()) return {};
        return rescue::packageFiles(name, captured);
    }

    // Moves the built `files` of the clone `name` into the working
    // directory; a clone that still holds one of them is not removed.
    // `installFailed`: it was the install step that failed.
    BuildOutcome keep(const std::string& name, const std::vector<std::string>& files,
                      bool installFailed = false) {
        rescue::Rescued r = rescue::rescueBuilt(name, files);
        BuildOutcome b{BuildOutcome::Kind::NotInstalled, {}, {}, installFailed};
        for (std::string& f : r.moved)
            if (f.size() < 4 || f.compare(f.size() - 4, 4, ".sig") != 0)
                b.files.push_back(std::move(f));
        for (std::string& f : r.elsewhere) b.files.push_back(std::move(f));
        b.problems = std::move(r.problems);
        if (!b.problems.empty()) made_.erase(name);
        return b;
    }

    static sys::Outcome run(const std::string& program, const std::vector<std::string>& args,
                            std::string& captured) {
        return sys::run({.program = program, .args = args, .captured = &captured});
    }

    static CloneOutcome unusable(const std::string& name, const std::string& why) {
        return {CloneOutcome::Kind::Unusable, "cannot build in " + base::quote(name) + ": " + why};
    }

    // makepkg's status when the package was built and installing it failed.
    static constexpr int kInstallFailed = 14;

    sys::InterruptGuard& guard_;
    std::string aurUrl_;
    pacman::Runner pacman_;
    std::map<std::string, sys::DirectoryId> made_;       // made by this run, not yet removed
    std::map<std::string, sys::CheckedDirectory> dirs_;  // clones checked after git
    std::deque<std::string> queued_;                     // started, not yet run
    std::vector<Cloned> cloned_;                         // run, not yet told
    bool cloneFailed_ = false;                           // no queued clone starts
};

}  // namespace

std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard, const std::string& aurUrl) {
    return std::make_unique<SystemWorld>(guard, aurUrl);
}

}  // namespace cmd::aurdeps
