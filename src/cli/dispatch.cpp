#include "cli/dispatch.hpp"

#include <algorithm>
#include <utility>

#include "cli/completion.hpp"
#include "cli/destination.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/help_command.hpp"
#include "cli/lookup.hpp"
#include "cli/request.hpp"

namespace cli {

namespace {

// Takes out what an earlier dispatch added and puts back the defaults that
// it changed.
void restore(Command& c) {
    std::vector<const Command*> added;
    for (const auto& child : c.children())
        if (child->builtIn) added.push_back(child.get());
    for (const Command* child : added) c.removeChild(*child);
    if (!c.parent()) c.helpCommand = nullptr;

    std::erase_if(c.flags, [](const Flag& f) { return f.autoHelp; });
    for (Flag& f : c.flags) {
        f.value = f.defaultValue;
        f.changed = false;
    }
    c.invokedAs.clear();
    for (const auto& child : c.children()) restore(*child);
}

void report(const Command& c, const Error& e, Io& io) {
    Output& err = errorOutput(c, io);
    err << "Error: " << e.message << "\n";
    switch (e.report) {
        case Error::Report::Usage:
            usageOutput(c, io) << usageText(c) << "\n";
            break;
        case Error::Report::HelpHint:
            err << "Run '" << c.path() << " --help' for usage.\n";
            break;
        case Error::Report::MessageOnly:
            break;
    }
}

std::optional<Error> runCommand(Command& c, const Args& args, Io& io) {
    ensureHelp(c);
    Args positionals;
    bool helpRequested = false;
    if (c.disableFlagParsing) {
        positionals = args;
    } else {
        if (auto e = parseFlags(c, args, positionals)) return e;
        const Flag* help = findFlag(std::as_const(c), "help");
        helpRequested = help && help->value;
    }
    if (helpRequested || !c.runnable()) {
        helpOutput(c, io) << helpText(c);
        return std::nullopt;
    }
    if (c.argsCheck)
        if (auto e = c.argsCheck(c, positionals)) return e;
    return c.action(c, positionals, io);
}

}  // namespace

std::optional<Error> execute(Command& root, const Args& args, Io& io) {
    restore(root);
    addHelpCommand(root);
    addCompletionRequest(root, args);
    addCompletionCommand(root, args);

    Resolution r = lookup(root, args);
    Command& c = *r.command;
    std::optional<Error> failure = std::move(r.error);
    if (!failure) {
        c.invokedAs = r.word.empty() ? c.name() : r.word;
        failure = runCommand(c, r.args, io);
    }
    if (failure) report(c, *failure, io);
    return failure;
}

}  // namespace cli
