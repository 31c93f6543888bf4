// The real machine behind aurdeps::World: git, pacman, vercmp and makepkg
// started through the process layer (never a shell), the clone directories
// made and checked through sys.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "base/os_texts.hpp"
#include "base/quote.hpp"
#include "cmd/aurdeps.hpp"
#include "cmd/pkgname.hpp"
#include "sys/fs.hpp"
#include "sys/interrupt.hpp"
#include "sys/own_dir.hpp"
#include "sys/process.hpp"

namespace cmd::aurdeps {

namespace {

// A .SRCINFO of a real package is a few kilobytes.
constexpr std::size_t kMaxSrcinfo = 1 << 20;

// "TOOL failed: REASON", then what the tool printed, on the next lines.
std::string failure(const char* what, const sys::Outcome& o, const std::string& captured) {
    return std::string(what) + " failed: " + o.text() + '\n' + captured;
}

class SystemWorld : public World {
public:
    explicit SystemWorld(sys::InterruptGuard& guard) : guard_(guard) {}

    std::string architecture() override { return sys::machineArchitecture(); }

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
        const sys::Outcome o = run("git", {"clone", kAurBase + name}, captured);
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
        std::vector<std::string> args = {"-T", "--"};
        args.insert(args.end(), deps.begin(), deps.end());
        std::string captured;
        const sys::Outcome o = run("pacman", args, captured);
        // Without pacman nothing can be told of the installed packages, nor
        // installed: the dependencies are left to makepkg, as they were
        // before velk looked for any, and makepkg says what is missing.
        if (o.ok() || o.kind == sys::Outcome::Kind::NotFound) return {};
        // Status 127: some are unsatisfied, and pacman prints them one a line
        // as given. Only those lines count; anything else is a message.
        WorldReply<std::vector<std::string>> a;
        if (o.kind == sys::Outcome::Kind::Exited && o.code == 127) {
            std::size_t start = 0;
            while (start < captured.size()) {
                std::size_t end = std::min(captured.find('\n', start), captured.size());
                std::string line = captured.substr(start, end - start);
                if (std::find(deps.begin(), deps.end(), line) != deps.end())
                    a.value.push_back(std::move(line));
                start = end + 1;
            }
            if (!a.value.empty()) return a;
        }
        a.error = failure("pacman -T", o, captured);
        return a;
    }

    WorldReply<bool> inRepositories(const std::string& dep) override {
        // One dependency a call: one that pacman cannot find fails the whole
        // call. As a normal user, printing only: nothing is locked or changed.
        std::string captured;
        const sys::Outcome o =
            run("pacman", {"-Sp", "--print-format", "%n", "--noconfirm", "--", dep}, captured);
        if (o.ok()) return {true, std::nullopt};
        if (o.kind == sys::Outcome::Kind::Exited) return {false, std::nullopt};
        return {false, failure("pacman -Sp", o, captured)};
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

    bool build(const std::string& name, bool asDependency) override {
        if (guard_.stopping()) return false;
        std::vector<std::string> args = {"-si", "--noconfirm"};
        // --asdeps would also turn a package that the user installed
        // explicitly, and that is only rebuilt here for a newer version, into
        // a dependency, and so an orphan to be cleaned away later. An upgrade
        // without it keeps whatever reason the package had. pacman -Q also
        // answers for a package that only provides the name: -Qq prints
        // which one answered, and only the dependency itself counts.
        if (asDependency) {
            std::string captured;
            const bool installed =
                run("pacman", {"-Qq", "--", name}, captured).ok() && captured == name + "\n";
            if (!installed) args.insert(args.begin() + 1, "--asdeps");
            if (guard_.stopping()) return false;
        }
        // makepkg starts in the directory checked after the clone, through
        // its descriptor (fchdir in the child), not by the name, which may
        // lead elsewhere by now; the name only gives PWD.
        return sys::run(
                   {.program = "makepkg", .args = args, .dir = name, .dirFd = dirs_.at(name).fd()})
            .ok();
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
    sys::Outcome run(const std::string& program, const std::vector<std::string>& args,
                     std::string& captured) {
        sys::Outcome o = sys::run({.program = program, .args = args, .captured = &captured});
        // pacman catches SIGINT and SIGHUP to unlock its database, then exits
        // with status 128 + the signal where another tool would end by it: for
        // velk that is the signal all the same, never a plain "no" (for -Sp,
        // "not in the repositories"), and a Ctrl-C must stop velk.
        if (program == "pacman" && o.kind == sys::Outcome::Kind::Exited &&
            (o.code == 128 + SIGINT || o.code == 128 + SIGHUP)) {
            o.kind = sys::Outcome::Kind::Signaled;
            o.code -= 128;
            if (o.code == SIGINT) guard_.childInterrupted(SIGINT);
        }
        return o;
    }

    static CloneOutcome unusable(const std::string& name, const std::string& why) {
        return {CloneOutcome::Kind::Unusable, "cannot build in " + base::quote(name) + ": " + why};
    }

    sys::InterruptGuard& guard_;
    std::map<std::string, sys::DirectoryId> made_;       // made by this run, not yet removed
    std::map<std::string, sys::CheckedDirectory> dirs_;  // clones checked after git
};

}  // namespace

std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard) {
    return std::make_unique<SystemWorld>(guard);
}

}  // namespace cmd::aurdeps
