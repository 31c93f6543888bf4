#include "cli/help_command.hpp"

#include "base/quote.hpp"
#include "cli/candidates.hpp"
#include "cli/destination.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/help_flag.hpp"
#include "cli/invocation.hpp"
#include "cli/lookup.hpp"

namespace cli {

namespace {

std::optional<Error> showHelpFor(const Invocation& run, Io& io) {
    const Command& root = run.root();
    Resolution found = lookup(root, run.args, run.request);
    if (found.error) {
        // The root is not the command that runs, so it has no help flag here.
        usageOutput(*run.command, io) << "Unknown help topic " << base::quoteList(run.args) << "\n";
        usageOutput(root, io) << usageText(FlagSet(root));
        return std::nullopt;
    }
    return writeWhole(helpOutput(*found.command, io), helpText(withHelpFlag(*found.command)),
                      "the help text", Error::Report::MessageOnly);
}

Completions completeTopic(const Invocation& line, const std::string& toComplete) {
    Completions answer;
    answer.directive = Directive::NoFileFallback;
    Resolution found = lookup(line.root(), line.args, line.request);
    if (found.error) return answer;
    answer.candidates = childCompletions(*found.command, toComplete).candidates;
    return answer;
}

constexpr std::string_view kHelpLong =
    "Help provides help for any command in the application.\n"
    "Simply type @PROGRAM@ help [path to command] for full details.";

std::unique_ptr<Command> newHelpCommand(const std::string& rootName) {
    auto help = std::make_unique<Command>();
    help->use = "help [command]";
    help->shortDesc = "Help about any command";
    help->longDesc = HelpText::fromTemplate(kHelpLong, rootName);
    help->action = showHelpFor;
    help->argsCompleter = completeTopic;
    return help;
}

}  // namespace

void addHelpCommand(Command& root) {
    // No children means no help command, so the program's own commands must be added first.
    if (root.children().empty()) return;
    root.helpCommand = &root.addChild(newHelpCommand(root.name()));
}

}  // namespace cli
