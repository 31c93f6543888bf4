#include <cstdlib>

#include "cli/dispatch.hpp"
#include "cmd/commands.hpp"
#include "sys/append.hpp"

namespace cmd {

std::unique_ptr<cli::Command> rootCmd() {
    auto root = std::make_unique<cli::Command>();
    root->use = "velk";
    root->shortDesc = "Simple arch aur helper.";
    root->longDesc =
        cli::HelpText::literal("Simple aur arch helper. It can manage packages for you");

    // The order is part of the interface: it is the order in which
    // suggestions for a mistyped command are listed.
    root->addChild(installCmd());
    root->addFlag("toggle", 't', "Help message for toggle");
    root->addChild(uninstallCmd());
    return root;
}

std::unique_ptr<cli::Command> commandTree() {
    std::unique_ptr<cli::Command> root = rootCmd();
    cli::addBuiltIns(*root);
    return root;
}

cli::Io processIo() {
    return cli::Io{cli::standardOutput(), cli::standardError(),
                   [](const std::string& name) {
                       const char* value = std::getenv(name.c_str());
                       return std::string(value ? value : "");
                   },
                   sys::appendToFile};
}

Exit dispatch(const cli::Args& args, cli::Io& io) {
    // Built once and never taken apart: freeing it piece by piece at exit
    // would cost a Tab press more than building it, and no dispatch changes
    // it. The static pointer keeps it reachable.
    static const cli::Command* const root = commandTree().release();
    std::optional<cli::Error> failure = cli::execute(*root, args, io);
    io.out.flush();
    io.err.flush();
    if (!failure) return {};
    return {1, failure->signal};
}

std::optional<cli::Error> toDispatcher(const ActionOutcome& outcome) {
    if (outcome.kind == ActionOutcome::Kind::Succeeded) return std::nullopt;
    return cli::Error{"", cli::Error::Report::Nothing, outcome.signal};
}

Exit Execute(int argc, char** argv) {
    // Without even a program name there is nothing to dispatch but the root.
    cli::Args args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    cli::Io io = processIo();
    return dispatch(args, io);
}

}  // namespace cmd
