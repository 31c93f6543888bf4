#include "cli/help_command.hpp"

#include "base/quote.hpp"
#include "cli/destination.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/lookup.hpp"

namespace cli {

void ensureHelp(Command& c) {
    if (findFlag(c, "help")) return;
    const std::string_view use = c.use;
    const std::string_view name = use.substr(0, use.find(' '));
    const std::string_view subject = name.empty() ? "this command" : name;
    std::string usage;
    usage.reserve(9 + subject.size());
    usage += "help for ";
    usage += subject;
    Flag& f = c.addFlag("help", findShorthand(c, 'h') ? 0 : 'h', std::move(usage));
    f.autoHelp = true;
}

namespace {

std::optional<Error> showHelpFor(Command& self, const Args& args, Io& io) {
    Command& root = self.root();
    Resolution found = lookup(root, args);
    if (found.error) {
        usageOutput(self, io) << "Unknown help topic " << base::quoteList(args) << "\n";
        usageOutput(root, io) << usageText(root);
    } else {
        ensureHelp(*found.command);
        helpOutput(*found.command, io) << helpText(*found.command);
    }
    return std::nullopt;
}

Completions completeTopic(Command& self, const Args& args, const std::string& toComplete) {
    Completions answer;
    answer.directive = Directive::NoFileFallback;
    Resolution found = lookup(self.root(), args);
    if (found.error) return answer;
    for (Command* child : found.command->sortedChildren()) {
        if (!child->available() && !child->isHelpOf(*found.command)) continue;
        if (child->name().starts_with(toComplete))
            answer.candidates.push_back(candidateLine(child->name(), child->shortDesc));
    }
    return answer;
}

constexpr std::string_view kHelpLong =
    "Help provides help for any command in the application.\n"
    "Simply type @PROGRAM@ help [path to command] for full details.";

std::unique_ptr<Command> newHelpCommand(const std::string& rootName) {
    auto help = std::make_unique<Command>();
    help->use = "help [command]";
    help->shortDesc = "Help about any command";
    help->longDesc = HelpText(kHelpLong, rootName);
    help->action = showHelpFor;
    help->argsCompleter = completeTopic;
    help->builtIn = true;
    return help;
}

}  // namespace

void addHelpCommand(Command& root) {
    if (root.children().empty()) return;
    std::unique_ptr<Command> help;
    if (root.helpCommand) help = root.removeChild(*root.helpCommand);
    if (!help) help = newHelpCommand(root.name());
    root.helpCommand = &root.addChild(std::move(help));
}

}  // namespace cli
