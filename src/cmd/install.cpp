// velk install NAME: clone the package's AUR repository, build and install it
// with makepkg inside the clone, then remove the clone.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/quote.hpp"
#include "cmd/commands.hpp"
#include "sys/fs.hpp"
#include "sys/process.hpp"

namespace cmd {

namespace {

// Every AUR package is a git repository at this base URL followed by the
// package name.
constexpr const char* kAurBase = "https://aur.archlinux.org/";

// The name becomes a directory in the working directory, so it must be one
// path component: not empty (makepkg would run in velk's own directory),
// not "." or "..", and without "/".
bool singleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// git names the clone after the URL's last component, but not always as
// given: it drops a ".git" suffix, takes only what follows a ":", and tidies
// whitespace and control characters. For such a name velk would build in,
// and remove, a directory that git did not create (".git" in a work tree!),
// so those are refused too. Real package names never look like that.
bool clonesUnderItsOwnName(const std::string& name) {
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".git") == 0) return false;
    for (unsigned char c : name) {
        if (c == ':' || c <= ' ' || c == 0x7f) return false;
    }
    return true;
}

// The absolute path of `name` in the working directory, or "" when the
// working directory cannot be told.
std::string absoluteInCwd(const std::string& name) {
    std::string buf(256, '\0');
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(buf.find('\0'));
    return (buf == "/" ? buf : buf + "/") + name;
}

}  // namespace

void installPackage(const cli::Args& args, cli::Output& out, cli::Output& err) {
    if (args.empty()) {
        err << "error: package name required\n";
        return;
    }
    const std::string& name = args[0];  // later names are ignored
    if (!singleComponent(name)) {
        // Quoted so that an empty name or control characters show.
        err << "error: invalid package name " << base::quote(name)
            << ": must be a single path component\n";
        return;
    }
    if (!clonesUnderItsOwnName(name)) {
        err << "error: invalid package name " << base::quote(name)
            << ": git would clone it into a directory of another name\n";
        return;
    }
    const std::string url = kAurBase + name;
    out << "cloning: " << url << '\n';

    // One guard for the whole action: a Ctrl-C during a child must still let
    // velk remove the clone.
    sys::InterruptGuard guard;
    auto finish = [&] {
        out.flush();
        err.flush();
        guard.finish();
    };

    out.flush();
    err.flush();
    std::string captured;
    const sys::Outcome clone = sys::runCaptured("git", {"clone", url}, captured);
    guard.note(clone);
    if (!clone.ok()) {
        // Nothing is removed: whatever has the package's name was not ours.
        err << "git clone failed: " << clone.text() << '\n' << captured << '\n';
        finish();
        return;
    }

    out << "building/installing: " << name << '\n';
    out.flush();
    err.flush();
    const std::string dir = absoluteInCwd(name);
    sys::Outcome build;
    build.kind = sys::Outcome::Kind::StartFailed;
    if (!dir.empty()) {
        build = sys::runInteractive("makepkg", {"-si", "--noconfirm"}, dir);
        guard.note(build);
    }

    if (auto failure = sys::removeTree(name))
        err << "warning: failed to remove " << name << ": " << *failure << '\n';
    if (build.ok()) out << "install successful\n";
    finish();
}

std::unique_ptr<cli::Command> installCmd() {
    auto c = std::make_unique<cli::Command>();
    c->use = "install";
    c->shortDesc = "installs a package";
    c->longDesc = "installs a package from the aur to the system.";
    c->action = [](cli::Command&, const cli::Args& args, cli::Io& io) -> std::optional<cli::Error> {
        installPackage(args, io.out, io.err);
        return std::nullopt;
    };
    return c;
}

}  // namespace cmd
