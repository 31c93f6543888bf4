// velk install NAME: clone the package's AUR repository, build and install it
// with makepkg inside the clone (after the AUR packages it needs, see
// aurdeps.hpp), then remove the clones.
#include <string>

#include "base/quote.hpp"
#include "cmd/aurdeps.hpp"
#include "cmd/commands.hpp"
#include "cmd/pkgname.hpp"
#include "sys/fs.hpp"
#include "sys/process.hpp"

namespace cmd {

void installPackage(const cli::Args& args, std::ostream& out, std::ostream& err) {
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

    // The AUR packages it needs: all cloned and ordered before anything is
    // built, then built first. When it needs none, nothing here prints.
    const auto world = aurdeps::systemWorld(guard);
    const aurdeps::Plan deps = aurdeps::resolve(name, *world, out, err);
    const bool depsBuilt = deps.ok && aurdeps::buildAll(deps, *world, out, err);

    sys::Outcome build;
    build.kind = sys::Outcome::Kind::StartFailed;
    if (depsBuilt) {
        out << "building/installing: " << name << '\n';
        out.flush();
        err.flush();
        const std::string dir = absoluteInCwd(name);
        if (!dir.empty()) {
            build = sys::runInteractive("makepkg", {"-si", "--noconfirm"}, dir);
            guard.note(build);
        }
    }

    if (auto failure = sys::removeTree(name))
        err << "warning: failed to remove " << name << ": " << *failure << '\n';
    aurdeps::removeClones(deps, *world, err);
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
