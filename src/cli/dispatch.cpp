#include "cli/dispatch.hpp"

#include <algorithm>
#include <utility>

#include "cli/completion.hpp"
#include "cli/destination.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/help_command.hpp"
#include "cli/help_flag.hpp"
#include "cli/lookup.hpp"
#include "cli/request.hpp"

namespace cli {

namespace {

// `flags`: the set whose usage follows the error, that of the command that
// failed.
void report(const FlagSet& flags, const Error& e, Io& io) {
    const Command& c = flags.command();
    Output& err = errorOutput(c, io);
    err << "Error: " << e.message << "\n";
    switch (e.report) {
        case Error::Report::Usage:
            usageOutput(c, io) << usageText(flags) << "\n";
            break;
        case Error::Report::HelpHint:
            err << "Run '" << c.path() << " --help' for usage.\n";
            break;
        case Error::Report::MessageOnly:
            break;
    }
}

std::optional<Error> runCommand(Invocation& run, const Args& words, Io& io) {
    const Command& c = *run.command;
    run.flags = withHelpFlag(c);
    bool helpRequested = false;
    if (c.disableFlagParsing) {
        run.args = words;
    } else {
        if (auto e = parseFlags(run.flags, words, run.args, run.values)) return e;
        helpRequested = run.flags.help() && run.values.value(*run.flags.help());
    }
    if (helpRequested || !c.runnable()) {
        helpOutput(c, io) << helpText(run.flags);
        return std::nullopt;
    }
    if (c.argsCheck)
        if (auto e = c.argsCheck(c, run.args)) return e;
    return c.action(run, io);
}

}  // namespace

void addBuiltIns(Command& root) {
    addHelpCommand(root);
    addCompletionCommand(root);
    root.withBuiltIns = true;
}

std::optional<Error> execute(const Command& root, const Args& args, Io& io) {
    const std::unique_ptr<Command> request = requestFor(root, args);
    Resolution r = lookup(root, args, request.get());
    Invocation run;
    run.command = r.command;
    run.request = request.get();
    run.flags = FlagSet(*r.command);  // it gets its help flag when it runs
    std::optional<Error> failure = std::move(r.error);
    if (!failure) {
        run.calledAs = r.word.empty() ? r.command->name() : std::move(r.word);
        failure = runCommand(run, r.args, io);
    }
    if (failure) report(run.flags, *failure, io);
    return failure;
}

}  // namespace cli
