// Commands for the framework's tests: a record with a usage line, a short
// description and, if asked, an action that does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.hpp"

namespace support {

inline std::unique_ptr<cli::Command> command(const std::string& use, const std::string& shortDesc,
                                             bool runnable = true) {
    auto c = std::make_unique<cli::Command>();
    c->use = use;
    c->shortDesc = shortDesc;
    if (runnable)
        c->action = [](const cli::Invocation&, cli::Io&) -> std::optional<cli::Error> {
            return std::nullopt;
        };
    return c;
}

/// A tree shaped like velk's, and more: prog with the local flag toggle (t),
/// install, uninstall, a group with a runnable leaf, a hidden command and one
/// that is neither runnable nor has children, in that order.
inline std::unique_ptr<cli::Command> sampleTree() {
    auto root = command("prog", "", false);
    root->addChild(command("install", "install it"));
    root->addFlag("toggle", 't', "toggle");
    root->addChild(command("uninstall", "uninstall it"));
    root->addChild(command("group", "group it", false)).addChild(command("leaf", "leaf it"));
    root->addChild(command("secret", "secret it")).hidden = true;
    root->addChild(command("idle", "idle it", false));
    return root;
}

}  // namespace support
