#include "cli/dispatch.hpp"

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
    if (e.report == Error::Report::Nothing) return;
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
        case Error::Report::Nothing:
            break;
    }
}

std::optional<Error> runCommand(Invocation& run, Args&& words, Io& io) {
    const Command& c = *run.command;
    bool helpRequested = false;
    if (c.disableFlagParsing) {
        run.args = std::move(words);
    } else {
        if (auto e = parseFlags(run.flags, words, run.args, run.values)) return e;
        helpRequested = run.flags.help() && run.values.value(*run.flags.help());
    }
    if (helpRequested || !c.runnable())
        return writeWhole(helpOutput(c, io), helpText(run.flags), "the help text",
                          Error::Report::MessageOnly);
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
    const Command& c = *r.command;
    if (r.error) {
        report(FlagSet(c), *r.error, io);
        return r.error;
    }
    Invocation run{
        &c, r.word.empty() ? c.name() : std::move(r.word), {}, withHelpFlag(c), {}, request.get()};
    std::optional<Error> failure = runCommand(run, std::move(r.args), io);
    if (failure) report(run.flags, *failure, io);
    return failure;
}

}  // namespace cli
