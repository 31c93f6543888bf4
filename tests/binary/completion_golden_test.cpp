// What the velk binary answers to shell completion requests, byte for byte: one row per
// behaviour of `velk __complete` and `velk __completeNoDesc`, each run as its own test case,
// and a few runs that look at the debug log named by BASH_COMP_DEBUG_FILE.
//
// The expected answers are written out by hand from the command tree as a user sees it, never
// produced by velk's own code.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "golden.hpp"
#include "harness.hpp"

namespace {

using golden::Env;
using golden::Row;

/// The harness's default environment, written out so that rows can add to it.
Env env(const Env& extra = {}) {
    Env e{{"PATH", "/usr/bin:/bin"}, {"HOME", "/tmp"}, {"LANG", "C"}};
    for (const auto& [k, v] : extra) e[k] = v;
    return e;
}

// ---------------------------------------------------------------------------------------------
// Pieces of the answers.

const std::string kDefault = ":0\n";
const std::string kNoFile = ":4\n";
const std::string kEndedDefault = "Completion ended with directive: Default\n";
const std::string kEndedNoFile = "Completion ended with directive: NoFileFallback\n";

/// The root's children as candidates, with their short descriptions.
const std::string kRootCandidates =
    "completion\tGenerate the autocompletion script for the specified shell\n"
    "help\tHelp about any command\n"
    "install\tinstalls a package\n"
    "uninstall\tuninstalls a package\n";

const std::string kRootNames =
    "completion\n"
    "help\n"
    "install\n"
    "uninstall\n";

const std::string kShellCandidates =
    "bash\tGenerate the autocompletion script for bash\n"
    "fish\tGenerate the autocompletion script for fish\n"
    "powershell\tGenerate the autocompletion script for powershell\n"
    "zsh\tGenerate the autocompletion script for zsh\n";

/// The line that an error adds to standard error in front of the directive line.
std::string errorLine(const std::string& message) {
    return "[Debug] [Error] " + message + "\n";
}

/// The usage text of the request command; the dispatcher gave it the help flag before its
/// argument check ran.
const std::string kRequestUsage =
    "Usage:\n"
    "  velk __complete [command-line]\n"
    "\n"
    "Aliases:\n"
    "  __complete, __completeNoDesc\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for __complete\n";

/// The root's usage text as the help command shows it for an unknown topic: the root was only
/// listed, never run, so it has no help flag.
const std::string kRootUsageWithoutHelpFlag =
    "Usage:\n"
    "  velk [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion  Generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  install     installs a package\n"
    "  uninstall   uninstalls a package\n"
    "\n"
    "Flags:\n"
    "  -t, --toggle   Help message for toggle\n"
    "\n"
    "Use \"velk [command] --help\" for more information about a command.\n";

// ---------------------------------------------------------------------------------------------
// Row shapes. `words` are the words after the request command; the last is the word being
// completed.

/// An answer with `candidates` and directive 4.
Row offers(std::string name, std::vector<std::string> words, const std::string& candidates,
           Env e = env(), std::string command = "__complete") {
    words.insert(words.begin(), std::move(command));
    return Row{std::move(name),      std::move(words), std::move(e),
               candidates + kNoFile, kEndedNoFile,     0};
}

/// No candidates and directive 0: the shell may complete file names.
Row filesOnly(std::string name, std::vector<std::string> words) {
    words.insert(words.begin(), "__complete");
    return Row{std::move(name), std::move(words), env(), kDefault, kEndedDefault, 0};
}

/// An error while answering: its line on standard error, no candidates and directive 0.
Row errs(std::string name, std::vector<std::string> words, const std::string& message) {
    words.insert(words.begin(), "__complete");
    return Row{
        std::move(name), std::move(words), env(), kDefault, errorLine(message) + kEndedDefault, 0};
}

std::vector<Row> rows() {
    std::vector<Row> r = {
        // Subcommand names at the root; the request command itself is hidden.
        offers("root_commands", {""}, kRootCandidates),
        offers("root_commands_by_prefix", {"in"}, "install\tinstalls a package\n"),
        // An empty preceding word is a positional argument: no subcommand names after it.
        filesOnly("root_after_empty_word", {"", ""}),

        // Commands without children offer nothing and let the shell complete file names,
        // with and without arguments of their own.
        filesOnly("install_argument", {"install", ""}),
        filesOnly("uninstall_second_argument", {"uninstall", "foo", ""}),

        // Flag names: inherited flags, then local ones, by name; long form, then shorthand.
        offers("root_flags", {"-"},
               "--help\thelp for velk\n"
               "-h\thelp for velk\n"
               "--toggle\tHelp message for toggle\n"
               "-t\tHelp message for toggle\n"),
        offers("root_long_flags", {"--"},
               "--help\thelp for velk\n"
               "--toggle\tHelp message for toggle\n"),
        // toggle is local to the root.
        offers("install_flags", {"install", "-"},
               "--help\thelp for install\n"
               "-h\thelp for install\n"),
        offers("completion_bash_flags", {"completion", "bash", "-"},
               "--help\thelp for bash\n"
               "-h\thelp for bash\n"
               "--no-descriptions\tdisable completion descriptions\n"),
        // A flag already on the line is not offered again, whatever value it was given.
        offers("given_flag_not_offered", {"--toggle=false", "-"},
               "--help\thelp for velk\n"
               "-h\thelp for velk\n"),
        // The request command parses no flags, so --help reaches it as a word to complete.
        offers("help_flag_as_word", {"--help"}, "--help\thelp for velk\n"),

        // A local flag of the root on the line: no subcommand names.
        filesOnly("toggle_given", {"-t", ""}),
        // The help flag on the line, with whatever value: nothing, and no file names.
        offers("help_flag_given", {"-h", ""}, ""),
        offers("help_flag_given_false", {"--help=false", ""}, ""),

        // After "--" the word is an argument, not a flag name.
        filesOnly("install_after_end_of_flags", {"install", "--", "-"}),
        // ... and an unknown flag in the "=" form is no error there: the word stays whole and
        // matches no subcommand name.
        offers("unknown_flag_value_after_end_of_flags", {"--", "--foo="}, ""),

        // Values of flags in the "=" form: no flag has a value completer.
        filesOnly("toggle_value", {"--toggle="}),
        filesOnly("toggle_shorthand_value", {"-t="}),
        filesOnly("help_value", {"--help="}),
        // An empty flag name completes no value; the word is what follows "=".
        offers("empty_flag_name", {"--="}, kRootCandidates),

        // The three errors.
        errs("unknown_command", {"foo", ""}, "unable to find a command for arguments: [foo]"),
        errs("unknown_flag_before_word", {"--foo", ""},
             "Error while parsing flags from args [--foo]: unknown flag: --foo"),
        errs("unknown_flag_value", {"--foo="}, "Subcommand 'velk' does not support flag 'foo'"),
        // The flag of a group with "=" is its last letter.
        errs("unknown_last_shorthand_value", {"-tx="},
             "Subcommand 'velk' does not support flag 'x'"),
        // The message names the command, not its path; toggle is not offered below the root.
        errs("toggle_value_on_subcommand", {"completion", "bash", "--toggle="},
             "Subcommand 'bash' does not support flag 'toggle'"),

        // Flags before the subcommand's name. -t is known at the root and does not hide
        // install, but install's words then hold -t.
        errs("toggle_before_install", {"-t", "install", ""},
             "Error while parsing flags from args [-t]: unknown shorthand flag: 't' in -t"),
        // An unknown flag takes install as its value, so the root is completed.
        errs("unknown_shorthand_before_install", {"-x", "install", ""},
             "Error while parsing flags from args [-x install]: unknown shorthand flag: 'x' in "
             "-x"),
        // -h is not yet known while the words are looked up and takes install as its value;
        // the root then parses it as its help flag.
        offers("help_flag_before_install", {"-h", "install", ""}, ""),

        // The help command offers the children of the command its arguments name.
        offers("help_command_root", {"help", ""}, kRootCandidates),
        offers("help_command_by_prefix", {"help", "i"}, "install\tinstalls a package\n"),
        offers("help_command_completion", {"help", "completion", ""}, kShellCandidates),
        // An unknown topic is no error: nothing, and no file names.
        offers("help_command_unknown_topic", {"help", "nosuch", ""}, ""),

        // The completion command and its shells never let the shell complete file names.
        offers("completion_shells", {"completion", ""}, kShellCandidates),
        offers("completion_bash_argument", {"completion", "bash", ""}, ""),
        // A shell's own argument check is not part of looking the words up.
        offers("completion_bash_second_argument", {"completion", "bash", "extra", ""}, ""),

        // Descriptions.
        offers("no_descriptions_alias", {""}, kRootNames,
               env({{"VELK_COMPLETION_DESCRIPTIONS", "true"}}), "__completeNoDesc"),
        offers(
            "fallback_descriptions_variable", {""}, kRootNames,
            env({{"VELK_COMPLETION_DESCRIPTIONS", ""}, {"CLI_COMPLETION_DESCRIPTIONS", "false"}})),
        offers("non_boolean_descriptions_value", {""}, kRootCandidates,
               env({{"VELK_COMPLETION_DESCRIPTIONS", "fAlse"},
                    {"CLI_COMPLETION_DESCRIPTIONS", "false"}})),

        // No candidate of velk is an active-help message, so turning them off changes nothing.
        offers("active_help_off", {""}, kRootCandidates,
               env({{"VELK_ACTIVE_HELP", "0"}, {"CLI_ACTIVE_HELP", "0"}})),

        // The request command needs at least one word.
        Row{"request_without_words",
            {"__complete"},
            env(),
            "",
            "Error: requires at least 1 arg(s), only received 0\n" + kRequestUsage + "\n",
            1},
        // Outside a completion request the request command does not exist.
        Row{"help_topic_request_command",
            {"help", "__complete"},
            env(),
            "",
            "Unknown help topic [`__complete`]\n" + kRootUsageWithoutHelpFlag,
            0},
    };

    for (const char* text : {"0", "f", "F", "false", "False", "FALSE"}) {
        r.push_back(offers(std::string("descriptions_off_") + text, {""}, kRootNames,
                           env({{"VELK_COMPLETION_DESCRIPTIONS", text}})));
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Comparison.

class CompletionGolden : public ::testing::TestWithParam<Row> {};

TEST_P(CompletionGolden, answers) {
    golden::expectRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(completion_golden, CompletionGolden, ::testing::ValuesIn(rows()),
                         golden::rowName);

// ---------------------------------------------------------------------------------------------
// The debug log.

namespace fs = std::filesystem;

class completion_golden_log : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velk-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static harness::Run complete(const std::vector<std::string>& words, const std::string& log) {
        std::vector<std::string> args{"__complete"};
        args.insert(args.end(), words.begin(), words.end());
        harness::Options options;
        options.env = env({{"BASH_COMP_DEBUG_FILE", log}});
        return harness::run(args, options);
    }

    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

const std::string kFooError = errorLine("unable to find a command for arguments: [foo]");

TEST_F(completion_golden_log, appends_one_line_per_error) {
    const fs::path log = dir_ / "debug.log";
    std::ofstream(log) << "earlier line\n";

    harness::Run first = complete({"foo", ""}, log.string());
    EXPECT_EQ(first.status, 0);
    golden::expectSame("stdout", kDefault, first.out);
    golden::expectSame("stderr", kFooError + kEndedDefault, first.err);

    complete({"--foo", ""}, log.string());
    golden::expectSame("log",
                       "earlier line\n" + kFooError +
                           errorLine("Error while parsing flags from args [--foo]: unknown flag: "
                                     "--foo"),
                       slurp(log));
}

TEST_F(completion_golden_log, creates_the_file_with_mode_0644) {
    const fs::path log = dir_ / "new.log";
    // With no umask the mode is exactly what velk asks for.
    const mode_t saved = umask(0);
    harness::Run run = complete({"foo", ""}, log.string());
    umask(saved);

    EXPECT_EQ(run.status, 0);
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0) << "log not created";
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    golden::expectSame("log", kFooError, slurp(log));
}

TEST_F(completion_golden_log, not_created_without_an_error) {
    const fs::path log = dir_ / "quiet.log";
    harness::Run run = complete({""}, log.string());
    EXPECT_EQ(run.status, 0);
    golden::expectSame("stdout", kRootCandidates + kNoFile, run.out);
    golden::expectSame("stderr", kEndedNoFile, run.err);
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(completion_golden_log, failed_write_ends_the_run) {
    harness::Run run = complete({"foo", ""}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The error line reaches standard error before the log is tried; the write error is
    // reported once, without usage text, and nothing of the answer follows it.
    golden::expectSame("stderr", kFooError + "Error: write /dev/full: no space left on device\n",
                       run.err);
}

TEST_F(completion_golden_log, unopenable_log_is_skipped) {
    harness::Run run = complete({"foo", ""}, (dir_ / "missing" / "debug.log").string());
    EXPECT_EQ(run.status, 0);
    golden::expectSame("stdout", kDefault, run.out);
    golden::expectSame("stderr", kFooError + kEndedDefault, run.err);
}

}  // namespace
