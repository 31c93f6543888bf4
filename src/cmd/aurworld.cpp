// The real machine behind aurdeps::World: git, pacman and makepkg started
// through the process layer (never a shell), the .SRCINFO read with POSIX
// calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/os_texts.hpp"
#include "base/quote.hpp"
#include "cmd/aurdeps.hpp"
#include "cmd/pkgname.hpp"
#include "sys/fs.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace cmd::aurdeps {

namespace {

// A .SRCINFO of a real package is a few kilobytes.
constexpr off_t kMaxSrcinfo = 1 << 20;

// "TOOL failed: REASON", then what the tool printed, on the next lines.
std::string failure(const char* what, const sys::Outcome& o, const std::string& captured) {
    return std::string(what) + " failed: " + o.text() + '\n' + captured;
}

class SystemWorld : public World {
public:
    explicit SystemWorld(sys::InterruptGuard& guard) : guard_(guard) {}

    std::string architecture() override {
        utsname u{};
        return uname(&u) == 0 ? u.machine : "";
    }

    std::optional<std::string> cloneRefused(const std::string& name) override {
        if (guard_.stopping()) return "interrupted";
        if (auto why = cloneBlocked(name))
            return "cannot clone into " + base::quote(name) + ": " + *why;
        return std::nullopt;
    }

    std::optional<std::string> clone(const std::string& name) override {
        if (auto why = cloneRefused(name)) return why;
        // With no entry of that name before, what is there after a failed
        // clone is git's: a clone interrupted while it checks out is kept by
        // git ("Clone succeeded, but checkout failed"), and it must not stay.
        const bool fresh = sys::whatExists(name) == sys::Existing::Nothing;
        std::string captured;
        const sys::Outcome o = run("git", {"clone", kAurBase + name}, captured);
        if (o.ok()) return std::nullopt;
        std::string text = failure("git clone", o, captured);
        if (leftByGit(name, fresh)) {
            if (auto left = sys::removeTree(name))
                text += "warning: failed to remove " + name + ": " + *left + '\n';
        }
        return text;
    }

    Answer<std::optional<std::string>> readSrcinfo(const std::string& name) override {
        // Not followed through a link, nor waited on when a fifo: the clone is
        // the AUR's content, not velk's.
        const std::string path = name + "/.SRCINFO";
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return {};
            return {{}, base::errnoText(errno)};
        }
        Answer<std::optional<std::string>> a;
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            a.error = base::errnoText(errno);
        } else if (!S_ISREG(st.st_mode)) {
            a.error = "not a regular file";
        } else if (st.st_size > kMaxSrcinfo) {
            a.error = "larger than 1 MiB";
        } else {
            std::string text(static_cast<std::size_t>(st.st_size), '\0');
            std::size_t got = 0;
            while (got < text.size()) {
                const ssize_t n = read(fd, text.data() + got, text.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    a.error = base::errnoText(errno);
                    break;
                }
                if (n == 0) break;
                got += static_cast<std::size_t>(n);
            }
            text.resize(got);
            if (!a.error) a.value = std::move(text);
        }
        close(fd);
        return a;
    }

    Answer<std::vector<std::string>> unsatisfied(const std::vector<std::string>& deps) override {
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
        Answer<std::vector<std::string>> a;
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

    Answer<bool> inRepositories(const std::string& dep) override {
        // One dependency a call: one that pacman cannot find fails the whole
        // call. As a normal user, printing only: nothing is locked or changed.
        std::string captured;
        const sys::Outcome o =
            run("pacman", {"-Sp", "--print-format", "%n", "--noconfirm", "--", dep}, captured);
        if (o.ok()) return {true, std::nullopt};
        if (o.kind == sys::Outcome::Kind::Exited) return {false, std::nullopt};
        return {false, failure("pacman -Sp", o, captured)};
    }

    bool build(const std::string& name) override {
        if (guard_.stopping()) return false;
        // --asdeps would also turn a package that the user installed
        // explicitly, and that is only rebuilt here for a newer version, into
        // a dependency, and so an orphan to be cleaned away later. An upgrade
        // without it keeps whatever reason the package had.
        std::vector<std::string> args = {"-si", "--asdeps", "--noconfirm"};
        std::string captured;
        if (run("pacman", {"-Q", "--", name}, captured).ok()) args.erase(args.begin() + 1);
        if (guard_.stopping()) return false;
        return sys::runInteractive("makepkg", args, name).ok();
    }

    bool stopping() override { return guard_.stopping(); }

    std::optional<std::string> remove(const std::string& name) override {
        return sys::removeTree(name);
    }

private:
    sys::Outcome run(const std::string& program, const std::vector<std::string>& args,
                     std::string& captured) {
        sys::Outcome o = sys::runCaptured(program, args, captured);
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

    sys::InterruptGuard& guard_;
};

}  // namespace

std::unique_ptr<World> systemWorld(sys::InterruptGuard& guard) {
    return std::make_unique<SystemWorld>(guard);
}

}  // namespace cmd::aurdeps
