// velk install NAME...: clone the packages' AUR repositories, build and
// install them with makepkg inside the clones after the AUR packages they
// need, then remove the clones (the pipeline is in aurdeps.hpp).
#include <cstdlib>
#include <string>

#include "base/quote.hpp"
#include "cmd/aurdeps.hpp"
#include "cmd/commands.hpp"
#include "cmd/pkgname.hpp"
#include "cmd/rpc.hpp"
#include "sys/interrupt.hpp"

namespace cmd {

ActionOutcome installPackage(const cli::Args& args, cli::Output& out, cli::Output& err) {
    if (args.empty()) {
        err << "error: package name required\n";
        return ActionOutcome::failed();
    }
    for (const std::string& name : args) {
        if (auto problem = packageNameProblem(name)) {
            // Quoted so that an empty name or control characters show.
            err << "error: invalid package name " << base::quote(name) << ": " << *problem << '\n';
            return ActionOutcome::failed();
        }
    }
    const auto aur = rpc::aurBase(std::getenv("VELK_AUR_URL"));
    if (aur.error) {
        err << "error: " << *aur.error << '\n';
        return ActionOutcome::failed();
    }
    // One guard for the whole action, made before the first line is
    // written: a closed output, a Ctrl-C, a hang-up or a kill during a step
    // must still let velk remove every clone.
    sys::InterruptGuard guard;
    bool installed = false;
    {
        const auto world = aurdeps::systemWorld(guard, aur.value);
        installed = aurdeps::install(args, *world, out, err);
    }
    out.flush();
    err.flush();
    return ActionOutcome::of(installed, guard.finish());
}

std::unique_ptr<cli::Command> installCmd() {
    auto c = std::make_unique<cli::Command>();
    c->use = "install";
    c->shortDesc = "installs a package";
    c->longDesc = cli::HelpText::literal("installs a package from the aur to the system.");
    c->action = [](const cli::Invocation& run, cli::Io& io) -> std::optional<cli::Error> {
        return toDispatcher(installPackage(run.args, io.out, io.err));
    };
    return c;
}

}  // namespace cmd
