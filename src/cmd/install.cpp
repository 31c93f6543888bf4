// velk install NAME: clone the package's AUR repository, build and install it
// with makepkg inside the clone, then remove the clone.
#include <string>

#include "base/quote.hpp"
#include "cmd/commands.hpp"
#include "sys/fs.hpp"
#include "sys/interrupt.hpp"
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

// An empty directory or a symbolic link of the package's name would let git
// clone into it or through it: velk would then build in and remove what was
// there before, or build outside the working directory and remove only the
// link. Returns why the name is in the way, or "" when git may have it (a
// file or a directory with entries make git refuse by itself). The look is
// taken just before git starts; whoever can swap the entry in between can
// change the working directory in any way anyway.
std::string inTheWay(const std::string& name) {
    switch (sys::whatExists(name)) {
        case sys::Existing::EmptyDirectory:
            return "it is an empty directory";
        case sys::Existing::Link:
            return "it is a symbolic link";
        case sys::Existing::Nothing:
        case sys::Existing::Other:
            break;
    }
    return {};
}

// The steps of an install. Each one reports on `out` and `err` itself; the
// caller runs them under one InterruptGuard and checks it between steps.

// Clones the package's repository into `name`; false when it failed.
bool clone(const std::string& name, std::ostream& out, std::ostream& err) {
    const std::string url = kAurBase + name;
    out << "cloning: " << url << '\n';
    out.flush();
    err.flush();
    std::string captured;
    const sys::Outcome outcome = sys::runCaptured("git", {"clone", url}, captured);
    if (outcome.ok()) return true;
    // Nothing is removed: whatever has the package's name was not ours.
    err << "git clone failed: " << outcome.text() << '\n' << captured << '\n';
    return false;
}

// Builds and installs the package in its clone; true when makepkg
// succeeded. makepkg shows its own messages on failure.
bool build(const std::string& name, std::ostream& out, std::ostream& err) {
    out << "building/installing: " << name << '\n';
    out.flush();
    err.flush();
    return sys::runInteractive("makepkg", {"-si", "--noconfirm"}, name).ok();
}

// Removes the clone, warning when something of it stays.
void removeClone(const std::string& name, std::ostream& err) {
    if (auto failure = sys::removeTree(name))
        err << "warning: failed to remove " << name << ": " << *failure << '\n';
}

}  // namespace

void installPackage(const cli::Args& args, std::ostream& out, std::ostream& err) {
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
    if (const std::string why = inTheWay(name); !why.empty()) {
        err << "error: cannot clone into " << base::quote(name) << ": " << why << '\n';
        return;
    }

    // One guard for the whole action, made before the first line is
    // written: a closed output, a Ctrl-C, a hang-up or a kill during a step
    // must still let velk remove the clone.
    sys::InterruptGuard guard;
    if (clone(name, out, err)) {
        bool built = false;
        if (!guard.stopping()) built = build(name, out, err);
        removeClone(name, err);
        if (built) out << "install successful\n";
    }
    out.flush();
    err.flush();
    guard.finish();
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
