// velk install NAME: clone the package's AUR repository, build and install it
// with makepkg inside the clone (after the AUR packages it needs, see
// aurdeps.hpp), then remove the clones.
#include <string>

#include "base/quote.hpp"
#include "cmd/aurdeps.hpp"
#include "cmd/commands.hpp"
#include "cmd/pkgname.hpp"
#include "sys/fs.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace cmd {

namespace {

// The steps of an install. Each one reports on `out` and `err` itself; the
// caller runs them under one InterruptGuard and checks it between steps.

// Clones the package's repository into `name`; false when it failed.
bool clone(const std::string& name, cli::Output& out, cli::Output& err) {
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
bool build(const std::string& name, cli::Output& out, cli::Output& err) {
    out << "building/installing: " << name << '\n';
    out.flush();
    err.flush();
    return sys::runInteractive("makepkg", {"-si", "--noconfirm"}, name).ok();
}

// Removes the clone, warning when something of it stays.
void removeClone(const std::string& name, cli::Output& err) {
    if (auto failure = sys::removeTree(name))
        err << "warning: failed to remove " << name << ": " << *failure << '\n';
}

}  // namespace

void installPackage(const cli::Args& args, cli::Output& out, cli::Output& err) {
    if (args.empty()) {
        err << "error: package name required\n";
        return;
    }
    const std::string& name = args[0];  // later names are ignored
    if (auto problem = packageNameProblem(name)) {
        // Quoted so that an empty name or control characters show.
        err << "error: invalid package name " << base::quote(name) << ": " << *problem << '\n';
        return;
    }
    if (auto why = cloneBlocked(name)) {
        err << "error: cannot clone into " << base::quote(name) << ": " << *why << '\n';
        return;
    }

    // One guard for the whole action, made before the first line is
    // written: a closed output, a Ctrl-C, a hang-up or a kill during a step
    // must still let velk remove every clone.
    sys::InterruptGuard guard;
    const bool fresh = sys::whatExists(name) == sys::Existing::Nothing;
    if (!clone(name, out, err)) {
        // Whatever had the package's name before was not ours and stays;
        // only what git itself kept of a failed clone goes.
        if (leftByGit(name, fresh)) removeClone(name, err);
    } else {
        // The AUR packages it needs: all cloned and ordered before anything
        // is built, then built first. When it needs none, nothing here
        // prints.
        const auto world = aurdeps::systemWorld(guard);
        const aurdeps::Plan deps = aurdeps::resolve(name, *world, out, err);
        bool built = false;
        if (deps.ok && !guard.stopping() && aurdeps::buildAll(deps, *world, out, err) &&
            !guard.stopping())
            built = build(name, out, err);
        removeClone(name, err);
        aurdeps::removeClones(deps, *world, err);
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
    c->action = [](const cli::Invocation& run, cli::Io& io) -> std::optional<cli::Error> {
        installPackage(run.args, io.out, io.err);
        return std::nullopt;
    };
    return c;
}

}  // namespace cmd
