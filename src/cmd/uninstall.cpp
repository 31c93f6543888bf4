// velk uninstall NAME: remove an installed package with sudo pacman -R, and
// name what the removal left as orphans.
#include <string>

#include "cmd/advice.hpp"
#include "cmd/commands.hpp"
#include "cmd/pacman.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace cmd {

void uninstallPackage(const cli::Args& args, cli::Output& out, cli::Output& err) {
    if (args.empty()) {
        err << "error: package name required\n";
        return;
    }
    // Handed to pacman unchanged; later names are ignored.
    const std::string& name = args[0];
    sys::InterruptGuard guard;
    out << "uninstalling: " << name << '\n';
    out.flush();
    err.flush();
    // The orphans before and after: without an answer before, nothing is
    // said of them.
    const pacman::Runner pacmanRun = pacman::systemRunner(guard);
    const auto orphansBefore = pacman::orphans(pacmanRun);
    if (guard.stopping()) {
        guard.finish();
        return;
    }
    const sys::Outcome removal = sys::run({.program = "sudo", .args = {"pacman", "-R", name}});
    // sudo and pacman have shown their own messages on failure.
    if (removal.ok()) out << "uninstall successful\n";
    if (removal.ok() && !orphansBefore.error && !guard.stopping()) {
        const auto orphansAfter = pacman::orphans(pacmanRun);
        if (!orphansAfter.error)
            out << advice::orphansLine(orphansBefore.value, orphansAfter.value);
    }
    out.flush();
    err.flush();
    guard.finish();
}

std::unique_ptr<cli::Command> uninstallCmd() {
    auto c = std::make_unique<cli::Command>();
    c->use = "uninstall";
    c->shortDesc = "uninstalls a package";
    c->longDesc = "Uninstalls a package.";
    c->action = [](const cli::Invocation& run, cli::Io& io) -> std::optional<cli::Error> {
        uninstallPackage(run.args, io.out, io.err);
        return std::nullopt;
    };
    return c;
}

}  // namespace cmd
