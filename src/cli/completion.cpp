#include "cli/completion.hpp"

#include <utility>

#include "base/quote.hpp"
#include "cli/destination.hpp"
#include "cli/invocation.hpp"
#include "cli/request.hpp"
#include "cli/template.hpp"

namespace cli {

namespace scripts {
// `extern` gives these constants external linkage; a plain const at namespace scope would be
// private to this file and not the one that holds the script.
extern const std::string_view kBashScript;
extern const std::string_view kZshScript;
extern const std::string_view kFishScript;
extern const std::string_view kPowerShellScript;
}  // namespace scripts

namespace {

// The help texts name the program as @PROGRAM@, as the scripts do; they are
// filled in only when help shows them.
constexpr std::string_view kCompletionLong =
    "Generate the autocompletion script for @PROGRAM@ for the specified shell.\n"
    "See each sub-command's help for details on how to use the generated script.\n";

constexpr const char* kBashLong =
    "Generate the autocompletion script for the bash shell.\n"
    "\n"
    "This script depends on the 'bash-completion' package.\n"
    "If it is not installed already, you can install it via your OS's package manager.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tsource <(@PROGRAM@ completion bash)\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "#### Linux:\n"
    "\n"
    "\t@PROGRAM@ completion bash > /etc/bash_completion.d/@PROGRAM@\n"
    "\n"
    "#### macOS:\n"
    "\n"
    "\t@PROGRAM@ completion bash > $(brew --prefix)/etc/bash_completion.d/@PROGRAM@\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n";

// The `${fpath[1]}` and `$(brew --prefix)` parts are meant for the user's shell to expand, so they
// must reach the reader unchanged.
constexpr const char* kZshLong =
    "Generate the autocompletion script for the zsh shell.\n"
    "\n"
    "If shell completion is not already enabled in your environment you will need\n"
    "to enable it.  You can execute the following once:\n"
    "\n"
    "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tsource <(@PROGRAM@ completion zsh)\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "#### Linux:\n"
    "\n"
    "\t@PROGRAM@ completion zsh > \"${fpath[1]}/_@PROGRAM@\"\n"
    "\n"
    "#### macOS:\n"
    "\n"
    "\t@PROGRAM@ completion zsh > $(brew --prefix)/share/zsh/site-functions/_@PROGRAM@\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n";

constexpr const char* kFishLong =
    "Generate the autocompletion script for the fish shell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\t@PROGRAM@ completion fish | source\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "\t@PROGRAM@ completion fish > ~/.config/fish/completions/@PROGRAM@.fish\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n";

constexpr const char* kPowerShellLong =
    "Generate the autocompletion script for powershell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\t@PROGRAM@ completion powershell | Out-String | Invoke-Expression\n"
    "\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n";

// Reports just the first surplus word: `app completion bash x y` names "x" and the path "app
// completion bash".
std::optional<Error> noArgs(const Command& c, const Args& args) {
    if (args.empty()) return std::nullopt;
    return Error{"unknown command " + base::quote(args.front()) + " for " + base::quote(c.path())};
}

// The empty list alone would let the shell offer file names, which noArgs would then reject;
// NoFileFallback prevents that.
Completions nothingToComplete(const Invocation&, const std::string&) {
    return Completions{{}, Directive::NoFileFallback};
}

struct ShellEntry {
    const char* name;
    Shell shell;
    const char* shortDesc;
    const char* longDesc;
};

// A new shell needs a row here, a value in Shell and a case in completionScript. The row's name is
// the word the user types to select the shell.
constexpr ShellEntry kShells[] = {
    {"bash", Shell::Bash, "Generate the autocompletion script for bash", kBashLong},
    {"zsh", Shell::Zsh, "Generate the autocompletion script for zsh", kZshLong},
    {"fish", Shell::Fish, "Generate the autocompletion script for fish", kFishLong},
    {"powershell", Shell::PowerShell, "Generate the autocompletion script for powershell",
     kPowerShellLong},
};

std::unique_ptr<Command> newShellCommand(const ShellEntry& entry, const std::string& program) {
    auto c = std::make_unique<Command>();
    c->use = entry.name;
    c->shortDesc = entry.shortDesc;
    c->longDesc = HelpText::fromTemplate(entry.longDesc, program);
    c->argsCheck = noArgs;
    c->argsCompleter = nothingToComplete;
    // The bash line stays as short as the docs show it.
    c->disableFlagsInUseLine = entry.shell == Shell::Bash;
    c->addFlag("no-descriptions", 0, "disable completion descriptions");
    const Shell shell = entry.shell;
    // Captures nothing that needs storage of its own.
    c->action = [shell](const Invocation& run, Io& io) -> std::optional<Error> {
        return writeWhole(helpOutput(*run.command, io),
                          completionScript(shell, run.root().name(), !run.flag("no-descriptions")),
                          "the completion script", Error::Report::Usage);
    };
    return c;
}

}  // namespace

std::string completionScript(Shell shell, const std::string& program, bool descriptions) {
    std::string_view script;
    // There is no default case, which lets a compiler that checks enum switches point out a Shell
    // value without a script.
    switch (shell) {
        case Shell::Bash:
            script = scripts::kBashScript;
            break;
        case Shell::Zsh:
            script = scripts::kZshScript;
            break;
        case Shell::Fish:
            script = scripts::kFishScript;
            break;
        case Shell::PowerShell:
            script = scripts::kPowerShellScript;
            break;
    }
    // Shell identifiers cannot hold these characters in general: "my-tool" becomes "my_tool" here,
    // while `program` keeps the real spelling.
    std::string ident = program;
    for (char& ch : ident)
        if (ch == '-' || ch == ':') ch = '_';
    std::string header = program;
    // The test keeps long names whole, as resize would cut them to 36. "my-tool" has 7 characters
    // and gets 29 spaces.
    if (header.size() < 36) header.resize(36, ' ');
    // The choice about descriptions lands in REQUEST alone: it decides which of two request words
    // the script calls, and the template is the same either way.
    const Placeholder values[] = {
        {"PROGRAM", program},
        {"IDENT", ident},
        {"REQUEST", descriptions ? kRequestName : kRequestNoDescName},
        {"HEADER_NAME", header},
        {"ACTIVE_HELP_VAR", envName(program, "ACTIVE_HELP")},
    };
    return fillTemplate(script, values);
}

void addCompletionCommand(Command& root) {
    if (root.findChild("completion")) return;

    auto completion = std::make_unique<Command>();
    completion->use = "completion";
    completion->shortDesc = "Generate the autocompletion script for the specified shell";
    completion->longDesc = HelpText::fromTemplate(kCompletionLong, root.name());
    completion->argsCheck = noArgs;
    completion->argsCompleter = nothingToComplete;
    // A Tab press never needs the shells' commands: they are made when a
    // line or help first reaches them.
    completion->makeChildrenLater([](const Command& parent) {
        Command::Children shells;
        shells.reserve(std::size(kShells));
        const std::string program = parent.root().name();
        for (const ShellEntry& entry : kShells) shells.push_back(newShellCommand(entry, program));
        return shells;
    });
    root.addChild(std::move(completion));
}

}  // namespace cli
