#include <cstdlib>
#include <iostream>

#include "cli/dispatch.hpp"
#include "cmd/commands.hpp"

namespace cmd {

std::unique_ptr<cli::Command> rootCmd() {
    auto root = std::make_unique<cli::Command>();
    root->use = "velk";
    root->shortDesc = "Simple arch aur helper.";
    root->longDesc = "Simple aur arch helper. It can manage packages for you";

    // The order is part of the interface: it is the order in which
    // suggestions for a mistyped command are listed.
    root->addChild(installCmd());
    root->addFlag("toggle", 't', "Help message for toggle");
    root->addChild(uninstallCmd());
    return root;
}

int run(const cli::Args& args, cli::Io& io) {
    auto root = rootCmd();
    std::optional<cli::Error> failure = cli::execute(*root, args, io);
    io.out.flush();
    io.err.flush();
    return failure ? 1 : 0;
}

void Execute(int argc, char** argv) {
    // Without even a program name there is nothing to dispatch but the root.
    cli::Args args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    cli::Io io = cli::processIo();
    if (run(args, io) != 0) std::exit(1);
}

}  // namespace cmd
