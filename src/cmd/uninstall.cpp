// velk uninstall NAME...: remove installed packages with one sudo pacman -R,
// and name what the removal left as orphans.
#include <string>

#include "cmd/advice.hpp"
#include "cmd/commands.hpp"
#include "cmd/pacman.hpp"
#include "cmd/srcinfo.hpp"
#include "sys/interrupt.hpp"
#include "sys/process.hpp"

namespace cmd {

ActionOutcome uninstallPackage(const cli::Args& args, cli::Output& out, cli::Output& err) {
    if (args.empty()) {
        err << "error: package name required\n";
        return ActionOutcome::failed();
    }
    // Handed to pacman unchanged, after "--": a name is never an option.
    std::vector<std::string> pacmanArgs = {"pacman", "-R", "--"};
    pacmanArgs.insert(pacmanArgs.end(), args.begin(), args.end());
    std::string names;
    for (const std::string& name : args) names += (names.empty() ? "" : " ") + srcinfo::shown(name);
    sys::InterruptGuard guard;
    out << "uninstalling: " << names << '\n';
    out.flush();
    err.flush();
    // The orphans before and after: without an answer before, nothing is
    // said of them.
    const pacman::Runner pacmanRun = pacman::systemRunner(guard);
    const auto orphansBefore = pacman::orphans(pacmanRun);
    if (guard.stopping()) return ActionOutcome::of(false, guard.finish());
    const sys::Outcome removal = sys::run({.program = "sudo", .args = pacmanArgs});
    // sudo and pacman have shown their own messages when they ran; one that
    // could not start has not.
    if (removal.kind == sys::Outcome::Kind::NotFound ||
        removal.kind == sys::Outcome::Kind::StartFailed)
        err << "error: cannot run sudo: " << removal.text() << '\n';
    if (removal.ok()) out << "uninstall successful\n";
    if (removal.ok() && !orphansBefore.error && !guard.stopping()) {
        const auto orphansAfter = pacman::orphans(pacmanRun);
        if (!orphansAfter.error)
            out << advice::orphansLine(orphansBefore.value, orphansAfter.value);
    }
    out.flush();
    err.flush();
    return ActionOutcome::of(removal.ok(), guard.finish());
}

std::unique_ptr<cli::Command> uninstallCmd() {
    auto c = std::make_unique<cli::Command>();
    c->use = "uninstall";
    c->shortDesc = "uninstalls a package";
    c->longDesc = cli::HelpText::literal("Uninstalls a package.");
    c->action = [](const cli::Invocation& run, cli::Io& io) -> std::optional<cli::Error> {
        return toDispatcher(uninstallPackage(run.args, io.out, io.err));
    };
    return c;
}

}  // namespace cmd
