// The command tree: commands, their flags, and the streams they write to.
//
// The framework knows nothing of the program it serves. A program builds a
// tree of Commands, hands the root to cli::execute() (dispatch.hpp) and turns
// the result into an exit status.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/directive.hpp"
#include "cli/output.hpp"

namespace cli {

/// A failure on its way to the dispatcher, which prints it once: an
/// "Error: " line, then what `report` asks for.
struct Error {
    enum class Report {
        Usage,        ///< the usage text of the command that failed, and a blank line
        HelpHint,     ///< a line that points to the help of the command that failed
        MessageOnly,  ///< nothing more
    };
    std::string message;
    Report report = Report::Usage;
};

/// The outside world of one run: where output goes, how the environment is
/// read and how a line reaches a log file. Passed in so that every behaviour
/// can be run in-process; velk's entry point sets it up for the process.
struct Io {
    Output& out;
    Output& err;
    /// Environment lookup; unset and empty both come back as "". Left empty,
    /// the environment is empty.
    std::function<std::string(const std::string& name)> getenv = nullptr;
    /// Appends `text` to the file at `path`, creating it with mode 0644 where
    /// it is missing. Returns the reason when the file was opened but the text
    /// could not be written in full; a file that cannot be opened is skipped,
    /// as a log is optional. Left empty, nothing is appended anywhere.
    std::function<std::optional<std::string>(const std::string& path, const std::string& text)>
        appendFile = nullptr;

    /// The variable's value through getenv, "" without one.
    std::string variable(const std::string& name) const { return getenv ? getenv(name) : ""; }
};

/// A named boolean option. Every flag of the framework is boolean: it never
/// takes the following word, and written without "=" it becomes true. Each
/// dispatch starts with `value` at `defaultValue` and `changed` false.
struct Flag {
    std::string name;    ///< long name, written after "--"
    char shorthand = 0;  ///< written after "-"; 0 for none
    std::string usage;   ///< one-line description for the help text
    bool defaultValue = false;
    bool value = false;
    bool changed = false;     ///< set mark: assigned from the command line
    bool hidden = false;      ///< left out of help and completion
    bool persistent = false;  ///< offered to every descendant too
    bool autoHelp = false;    ///< the help flag that the dispatcher added
};

class Command;

/// A text of the record that only help shows. It holds a string as it is, or
/// a template kept unexpanded until help reads it, so that building a tree
/// for a run that shows no help builds no such text.
class HelpText {
public:
    HelpText() = default;
    HelpText(std::string text) : text_(std::move(text)) {}
    HelpText(const char* text) : text_(text) {}
    /// The template `templ`, whose @PROGRAM@ blanks become `program` when the
    /// text is read. The template is not copied: it must outlive the text, as
    /// a literal does.
    explicit HelpText(std::string_view templ, std::string program = {})
        : text_(std::move(program)), template_(templ), isTemplate_(true) {}

    /// The text, its template filled in.
    std::string str() const;
    bool empty() const { return isTemplate_ ? str().empty() : text_.empty(); }
    friend bool operator==(const HelpText& a, std::string_view b) { return a.str() == b; }

private:
    std::string text_;  ///< the text, or the program's name for a template
    std::string_view template_;
    bool isTemplate_ = false;
};

using Args = std::vector<std::string>;

/// An action. Actions that cannot fail always return nullopt.
using Action = std::function<std::optional<Error>(Command&, const Args&, Io&)>;

/// A positional-argument check of a command's own.
using ArgsCheck = std::function<std::optional<Error>(const Command&, const Args&)>;

/// One completion answer: candidate lines and the directive bits.
struct Completions {
    std::vector<std::string> candidates;
    Directive directive = Directive::Default;
};

/// A candidate line: `value`, a tab and its description.
std::string candidateLine(std::string_view value, std::string_view description);

/// Completes positional arguments: given the command, its positional
/// arguments and the word being completed.
using ArgsCompleter =
    std::function<Completions(Command&, const Args&, const std::string& toComplete)>;

class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The record. Set these before the tree is dispatched.
    std::string use;  ///< usage line; its first word is the name
    std::vector<std::string> aliases;
    std::string shortDesc;
    HelpText longDesc;
    HelpText example;
    Action action;  ///< empty: not runnable, a run shows help
    ArgsCheck argsCheck;
    ArgsCompleter argsCompleter;
    bool hidden = false;
    bool disableFlagParsing = false;
    bool disableFlagsInUseLine = false;  ///< keeps " [flags]" out of the usage line
    Output* out = nullptr;               ///< output destination; unset falls back to the parent's
    Output* err = nullptr;               ///< error destination; unset falls back to the parent's

    /// The word that selected this command on the command line, set by the
    /// dispatcher on the command it runs.
    std::string invokedAs;
    /// Added by the dispatcher, which takes it out again before the next run.
    bool builtIn = false;

    std::vector<Flag> flags;  ///< local and persistent flags defined here

    /// The usage line up to its first space.
    std::string name() const;
    /// Names from the root down, joined by single spaces.
    std::string path() const;
    Command* parent() const { return parent_; }
    Command& root();
    const Command& root() const;
    bool runnable() const { return static_cast<bool>(action); }
    bool hasAlias(const std::string& word) const;
    /// Not hidden, not its parent's help command, and runnable or with at
    /// least one available child.
    bool available() const;
    /// Whether this command is the help command of its parent.
    bool isHelpOf(const Command& parent) const;

    /// Appends `child` and returns it.
    Command& addChild(std::unique_ptr<Command> child);
    /// Takes `child` out of the children, keeping the others in order.
    std::unique_ptr<Command> removeChild(const Command& child);
    const std::vector<std::unique_ptr<Command>>& children() const { return children_; }
    /// Children in ascending byte order of their names (stable).
    std::vector<Command*> sortedChildren() const;
    /// The first child, in child order, whose name or alias is `word`.
    Command* findChild(const std::string& word) const;

    /// Defines a local boolean flag.
    Flag& addFlag(std::string name, char shorthand, std::string usage);

    /// The help command attached to this (root) command, if any.
    Command* helpCommand = nullptr;

private:
    Command* parent_ = nullptr;
    std::vector<std::unique_ptr<Command>> children_;
};

}  // namespace cli
