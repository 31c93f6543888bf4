// What the velk binary prints, byte for byte: one row per behaviour of the command line
// (dispatch, flags, help, the completion command), each run as its own test case.
//
// The expected texts are written out by hand, never produced by velk's own code, so that a
// change in any renderer shows up here as a difference in the output a user sees.

#include "golden.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using golden::Env;
using golden::Row;

/// The default environment of the harness: PATH, HOME and LANG=C only.
const Env kMinimalEnv{};

// ---------------------------------------------------------------------------------------------
// Texts shared by many rows.

const std::string kRootCommandList =
    "Available Commands:\n"
    "  completion  Generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  install     installs a package\n"
    "  uninstall   uninstalls a package\n";

const std::string kRootClosing =
    "\n"
    "Use \"velk [command] --help\" for more information about a command.\n";

/// The root's usage text once the root has been run and so carries the help flag.
const std::string kRootUsage =
    "Usage:\n"
    "  velk [command]\n"
    "\n" +
    kRootCommandList +
    "\n"
    "Flags:\n"
    "  -h, --help     help for velk\n"
    "  -t, --toggle   Help message for toggle\n" +
    kRootClosing;

/// The root's usage text as the help command shows it for an unknown topic: the root was
/// never run, so it has no help flag.
const std::string kRootUsageWithoutHelpFlag =
    "Usage:\n"
    "  velk [command]\n"
    "\n" +
    kRootCommandList +
    "\n"
    "Flags:\n"
    "  -t, --toggle   Help message for toggle\n" +
    kRootClosing;

const std::string kRootHelp =
    "Simple aur arch helper. It can manage packages for you\n"
    "\n" +
    kRootUsage;

const std::string kInstallUsage =
    "Usage:\n"
    "  velk install [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for install\n";

const std::string kInstallHelp =
    "installs a package from the aur to the system.\n"
    "\n" +
    kInstallUsage;

const std::string kUninstallHelp =
    "Uninstalls a package.\n"
    "\n"
    "Usage:\n"
    "  velk uninstall [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for uninstall\n";

const std::string kHelpUsage =
    "Usage:\n"
    "  velk help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n";

const std::string kHelpHelp =
    "Help provides help for any command in the application.\n"
    "Simply type velk help [path to command] for full details.\n"
    "\n" +
    kHelpUsage;

const std::string kCompletionUsage =
    "Usage:\n"
    "  velk completion [command]\n"
    "\n"
    "Available Commands:\n"
    "  bash        Generate the autocompletion script for bash\n"
    "  fish        Generate the autocompletion script for fish\n"
    "  powershell  Generate the autocompletion script for powershell\n"
    "  zsh         Generate the autocompletion script for zsh\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for completion\n"
    "\n"
    "Use \"velk completion [command] --help\" for more information about a command.\n";

// The long description ends in a newline of its own; help still shows one blank line.
const std::string kCompletionHelp =
    "Generate the autocompletion script for velk for the specified shell.\n"
    "See each sub-command's help for details on how to use the generated script.\n"
    "\n" +
    kCompletionUsage;

// `bash` keeps "[flags]" out of its usage line; the other three shells show it.
const std::string kBashUsage =
    "Usage:\n"
    "  velk completion bash\n"
    "\n"
    "Flags:\n"
    "  -h, --help              help for bash\n"
    "      --no-descriptions   disable completion descriptions\n";

const std::string kBashHelp =
    "Generate the autocompletion script for the bash shell.\n"
    "\n"
    "This script depends on the 'bash-completion' package.\n"
    "If it is not installed already, you can install it via your OS's package manager.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tsource <(velk completion bash)\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "#### Linux:\n"
    "\n"
    "\tvelk completion bash > /etc/bash_completion.d/velk\n"
    "\n"
    "#### macOS:\n"
    "\n"
    "\tvelk completion bash > $(brew --prefix)/etc/bash_completion.d/velk\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n"
    "\n" +
    kBashUsage;

const std::string kZshHelp =
    "Generate the autocompletion script for the zsh shell.\n"
    "\n"
    "If shell completion is not already enabled in your environment you will need\n"
    "to enable it.  You can execute the following once:\n"
    "\n"
    "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tsource <(velk completion zsh)\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "#### Linux:\n"
    "\n"
    "\tvelk completion zsh > \"${fpath[1]}/_velk\"\n"
    "\n"
    "#### macOS:\n"
    "\n"
    "\tvelk completion zsh > $(brew --prefix)/share/zsh/site-functions/_velk\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n"
    "\n"
    "Usage:\n"
    "  velk completion zsh [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help              help for zsh\n"
    "      --no-descriptions   disable completion descriptions\n";

const std::string kFishHelp =
    "Generate the autocompletion script for the fish shell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tvelk completion fish | source\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "\n"
    "\tvelk completion fish > ~/.config/fish/completions/velk.fish\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n"
    "\n"
    "Usage:\n"
    "  velk completion fish [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help              help for fish\n"
    "      --no-descriptions   disable completion descriptions\n";

const std::string kPowerShellHelp =
    "Generate the autocompletion script for powershell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "\n"
    "\tvelk completion powershell | Out-String | Invoke-Expression\n"
    "\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n"
    "\n"
    "Usage:\n"
    "  velk completion powershell [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help              help for powershell\n"
    "      --no-descriptions   disable completion descriptions\n";

// ---------------------------------------------------------------------------------------------
// Builders for the error texts. Their arguments are the texts as they appear in the output,
// already quoted where velk quotes them.

/// Standard error after an unknown command at the root. `quotedWord` is the word as %q
/// prints it, without the surrounding double quotes.
std::string unknownCommand(const std::string& quotedWord,
                           const std::vector<std::string>& suggestions = {}) {
    std::string text = "Error: unknown command \"" + quotedWord + "\" for \"velk\"";
    if (!suggestions.empty()) {
        text += "\n\nDid you mean this?\n";
        for (const auto& s : suggestions) text += "\t" + s + "\n";
    }
    return text + "\nRun 'velk --help' for usage.\n";
}

/// Standard error after a failure of the resolved command: the error line, its usage text
/// and one more line break.
std::string failure(const std::string& message, const std::string& usage) {
    return "Error: " + message + "\n" + usage + "\n";
}

/// The invalid-value message; `quotedValue` is the value as %q prints it, without quotes.
std::string invalidValue(const std::string& quotedValue, const std::string& displayName) {
    return "invalid argument \"" + quotedValue + "\" for \"" + displayName +
           "\" flag: cli::parseBool: parsing \"" + quotedValue + "\": invalid syntax";
}

std::string unknownHelpTopic(const std::string& list) {
    return "Unknown help topic " + list + "\n" + kRootUsageWithoutHelpFlag;
}

// ---------------------------------------------------------------------------------------------
// Row shapes.

/// Prints `out` on standard output, nothing on standard error, exit status 0.
Row shows(std::string name, std::vector<std::string> args, const std::string& out) {
    return Row{std::move(name), std::move(args), kMinimalEnv, out, "", 0};
}

/// An unknown help topic: nothing on standard output, the message and the root's usage text
/// on standard error, and still exit status 0.
Row unknownTopic(std::string name, std::vector<std::string> args, const std::string& list) {
    return Row{std::move(name), std::move(args), kMinimalEnv, "", unknownHelpTopic(list), 0};
}

/// Prints nothing on standard output, `err` on standard error, exit status 1.
Row fails(std::string name, std::vector<std::string> args, const std::string& err) {
    return Row{std::move(name), std::move(args), kMinimalEnv, "", err, 1};
}

/// Writes a completion script (its text is not compared), nothing on standard error, status 0.
Row writesScript(std::string name, std::vector<std::string> args) {
    return Row{std::move(name), std::move(args), kMinimalEnv, std::nullopt, "", 0};
}

std::vector<Row> rows() {
    std::vector<Row> r = {
        // The root help, reached by every path that ends in a help request at the root.
        shows("root_without_arguments", {}, kRootHelp),
        shows("root_short_help", {"-h"}, kRootHelp),
        shows("root_long_help", {"--help"}, kRootHelp),
        shows("root_short_toggle", {"-t"}, kRootHelp),
        shows("root_long_toggle", {"--toggle"}, kRootHelp),
        shows("help_without_topic", {"help"}, kRootHelp),
        // Before a command word the help flag is still unknown and takes "install" as value.
        shows("short_help_before_install", {"-h", "install"}, kRootHelp),
        shows("long_help_before_install", {"--help", "install"}, kRootHelp),
        shows("end_of_flags_before_install", {"--", "install"}, kRootHelp),
        shows("empty_word", {""}, kRootHelp),
        shows("toggle_repeated_in_group", {"-tt"}, kRootHelp),
        shows("toggle_repeated_short_and_long", {"-t", "--toggle"}, kRootHelp),
        shows("toggle_shorthand_with_value", {"-t=false"}, kRootHelp),

        // Other help texts.
        shows("install_long_help", {"install", "--help"}, kInstallHelp),
        shows("install_short_help", {"install", "-h"}, kInstallHelp),
        shows("help_install", {"help", "install"}, kInstallHelp),
        shows("help_install_ignores_extra_words", {"help", "install", "foo"}, kInstallHelp),
        shows("install_help_after_positional", {"install", "a", "--help", "b"}, kInstallHelp),
        shows("uninstall_long_help", {"uninstall", "--help"}, kUninstallHelp),
        shows("help_help", {"help", "help"}, kHelpHelp),
        // The help flag belongs to the command being run: the help command.
        shows("help_install_with_help_flag", {"help", "install", "--help"}, kHelpHelp),
        shows("completion_without_shell", {"completion"}, kCompletionHelp),
        shows("completion_unknown_shell", {"completion", "extra"}, kCompletionHelp),
        shows("help_completion", {"help", "completion"}, kCompletionHelp),
        shows("completion_bash_help", {"completion", "bash", "--help"}, kBashHelp),
        shows("help_completion_bash", {"help", "completion", "bash"}, kBashHelp),
        shows("completion_zsh_help", {"completion", "zsh", "--help"}, kZshHelp),
        shows("completion_fish_help", {"completion", "fish", "--help"}, kFishHelp),
        shows("help_completion_powershell", {"help", "completion", "powershell"}, kPowerShellHelp),

        // Unknown help topics.
        unknownTopic("help_unknown_topic", {"help", "nope"}, "[`nope`]"),
        unknownTopic("help_unknown_topics_listed", {"help", "nope", "more"}, "[`nope` `more`]"),
        unknownTopic("help_topic_with_back_quote", {"help", "a`b"}, "[\"a`b\"]"),
        unknownTopic("help_topic_with_tab", {"help", "a\tb"}, "[`a\tb`]"),
        unknownTopic("help_topic_with_control_character", {"help", "a\001b"}, "[\"a\\x01b\"]"),
        unknownTopic("help_topic_with_invalid_utf8", {"help", "\xff"}, "[\"\\xff\"]"),
        // The completion request command exists only on completion request lines.
        unknownTopic("help_topic_completion_request", {"help", "__complete"}, "[`__complete`]"),

        // Unknown commands at the root, with and without suggestions.
        fails("unknown_command", {"foo"}, unknownCommand("foo")),
        fails("suggests_install", {"instal"}, unknownCommand("instal", {"install"})),
        fails("suggests_uninstall", {"uninstal"}, unknownCommand("uninstal", {"uninstall"})),
        fails("suggests_by_prefix", {"inst"}, unknownCommand("inst", {"install"})),
        fails("suggests_completion_by_prefix", {"complet"},
              unknownCommand("complet", {"completion"})),
        fails("suggests_at_distance_two", {"isntall"}, unknownCommand("isntall", {"install"})),
        fails("suggests_ignoring_case", {"Install"},
              unknownCommand("Install", {"install", "uninstall"})),
        // uninstall is the nearer one, yet suggestions keep the order of the commands.
        fails("suggests_in_command_order", {"Uninstall"},
              unknownCommand("Uninstall", {"install", "uninstall"})),
        fails("never_suggests_help", {"hepl"}, unknownCommand("hepl")),
        fails("unknown_command_before_unknown_flag", {"foo", "--bogus"}, unknownCommand("foo")),
        fails("unknown_flag_takes_install_as_value", {"-x", "install", "foo"},
              unknownCommand("foo")),
        fails("help_flag_takes_install_as_value", {"--help", "install", "x"}, unknownCommand("x")),
        fails("unknown_command_quote_and_backslash", {"a\"b\\c"}, unknownCommand("a\\\"b\\\\c")),
        fails("unknown_command_control_characters", {"a\tb\x01\x7f"},
              unknownCommand("a\\tb\\x01\\x7f")),
        fails("unknown_command_non_ascii", {"caf\xc3\xa9\xc2\x85\xff"},
              unknownCommand("caf\xc3\xa9\\u0085\\xff")),

        // Flag errors on the root, followed by the root's usage text.
        fails("root_unknown_flag_takes_one_word", {"--bogus", "foo"},
              failure("unknown flag: --bogus", kRootUsage)),
        fails("root_unknown_shorthand_before_install", {"-x", "install"},
              failure("unknown shorthand flag: 'x' in -x", kRootUsage)),
        fails("long_form_of_shorthand", {"--t"}, failure("unknown flag: --t", kRootUsage)),
        fails("toggle_invalid_value", {"--toggle=maybe"},
              failure(invalidValue("maybe", "-t, --toggle"), kRootUsage)),
        fails("toggle_shorthand_invalid_value", {"-t=maybe"},
              failure(invalidValue("maybe", "-t, --toggle"), kRootUsage)),
        fails("toggle_empty_value", {"--toggle="},
              failure(invalidValue("", "-t, --toggle"), kRootUsage)),
        fails("toggle_mixed_case_value", {"--toggle=tRUE"},
              failure(invalidValue("tRUE", "-t, --toggle"), kRootUsage)),
        fails("toggle_value_quoted", {"--toggle=a\"b\x01\xff"},
              failure(invalidValue("a\\\"b\\x01\\xff", "-t, --toggle"), kRootUsage)),
        fails("shorthand_equals_without_value", {"-t="},
              failure("unknown shorthand flag: '=' in -=", kRootUsage)),
        fails("shorthand_group_long_name", {"-toggle"},
              failure("unknown shorthand flag: 'o' in -oggle", kRootUsage)),
        fails("shorthand_group_takes_no_value", {"-tfalse"},
              failure("unknown shorthand flag: 'f' in -false", kRootUsage)),
        fails("shorthand_group_unknown_first", {"-xt"},
              failure("unknown shorthand flag: 'x' in -xt", kRootUsage)),
        fails("shorthand_single_quote", {"-'"},
              failure("unknown shorthand flag: '\\'' in -'", kRootUsage)),
        fails("shorthand_control_character", {"-\x01"},
              failure("unknown shorthand flag: '\\x01' in -\x01", kRootUsage)),

        // Flag errors on subcommands, followed by that subcommand's usage text.
        fails("install_toggle_shorthand", {"install", "-t", "x"},
              failure("unknown shorthand flag: 't' in -t", kInstallUsage)),
        fails("toggle_shorthand_before_install", {"-t", "install", "x"},
              failure("unknown shorthand flag: 't' in -t", kInstallUsage)),
        fails("install_toggle_long", {"install", "--toggle", "x"},
              failure("unknown flag: --toggle", kInstallUsage)),
        fails("toggle_long_before_install", {"--toggle", "install", "x"},
              failure("unknown flag: --toggle", kInstallUsage)),
        fails("install_help_then_unknown_flag", {"install", "--help", "--bogus"},
              failure("unknown flag: --bogus", kInstallUsage)),
        fails("install_unknown_flag_then_help", {"install", "--bogus", "--help"},
              failure("unknown flag: --bogus", kInstallUsage)),
        fails("install_unknown_flag_with_value", {"install", "--bogus=1"},
              failure("unknown flag: --bogus", kInstallUsage)),
        fails("install_bad_syntax_three_dashes", {"install", "---x"},
              failure("bad flag syntax: ---x", kInstallUsage)),
        fails("install_bad_syntax_empty_name", {"install", "--=x"},
              failure("bad flag syntax: --=x", kInstallUsage)),
        fails("install_help_invalid_value", {"install", "--help=maybe"},
              failure(invalidValue("maybe", "-h, --help"), kInstallUsage)),
        fails("help_command_toggle", {"help", "-t"},
              failure("unknown shorthand flag: 't' in -t", kHelpUsage)),
        fails("completion_no_descriptions", {"completion", "--no-descriptions"},
              failure("unknown flag: --no-descriptions", kCompletionUsage)),
        fails("completion_bash_invalid_no_descriptions",
              {"completion", "bash", "--no-descriptions=maybe"},
              failure(invalidValue("maybe", "--no-descriptions"), kBashUsage)),

        // The shell subcommands accept no positional arguments.
        fails("completion_bash_extra", {"completion", "bash", "extra"},
              failure("unknown command \"extra\" for \"velk completion bash\"", kBashUsage)),
        fails("completion_bash_extra_after_end_of_flags", {"completion", "bash", "--", "extra"},
              failure("unknown command \"extra\" for \"velk completion bash\"", kBashUsage)),
        fails("completion_bash_empty_word", {"completion", "bash", ""},
              failure("unknown command \"\" for \"velk completion bash\"", kBashUsage)),

        // The script writers run without complaint.
        writesScript("completion_bash", {"completion", "bash"}),
        writesScript("completion_bash_no_descriptions",
                     {"completion", "bash", "--no-descriptions"}),
    };

    // Every accepted boolean text, given to --toggle.
    for (const char* text :
         {"1", "t", "T", "true", "TRUE", "True", "0", "f", "F", "false", "FALSE", "False"}) {
        r.push_back(shows(std::string("toggle_accepts_") + text, {std::string("--toggle=") + text},
                          kRootHelp));
    }
    return r;
}

class CliGolden : public ::testing::TestWithParam<Row> {};

TEST_P(CliGolden, matches) {
    golden::expectRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(golden, CliGolden, ::testing::ValuesIn(rows()), golden::rowName);

}  // namespace
