// The command tree: commands, their flags, and the streams they write to.
//
// The framework knows nothing of the program it serves. A program builds a
// tree of Commands once, completes it with the framework's built-ins
// (cli::addBuiltIns, dispatch.hpp), and then hands the root to
// cli::execute() for each command line; a run never changes the tree. What a
// run found and what its words set is an Invocation, which actions read.
#pragma once

#include <functional>
#include <list>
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
        Nothing,      ///< not even the line: the action has told the user why
    };
    std::string message;
    Report report = Report::Usage;
    /// Not 0: the run was stopped by this signal (the action cleaned up and
    /// said nothing more), and the program is to end by it.
    int signal = 0;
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
/// takes the following word, and written without "=" it becomes true. The
/// record is part of the tree; the value that a command line gives it is
/// the run's (FlagValues).
struct Flag {
    std::string name;    ///< long name, written after "--"
    char shorthand = 0;  ///< written after "-"; 0 for none
    std::string usage;   ///< one-line description for the help text
    bool defaultValue = false;
    bool hidden = false;      ///< left out of help and completion
    bool persistent = false;  ///< offered to every descendant too
};

class Command;
struct Invocation;

/// A text of the record that only help shows. It holds a string as it is, or
/// a template kept unexpanded until help reads it, so that building a tree
/// for a run that shows no help builds no such text.
class HelpText {
public:
    HelpText() = default;
    /// The text as it is, "@" and all.
    HelpText(std::string text) : text_(std::move(text)) {}
    HelpText(const char* text) : text_(text) {}
    /// The template `templ`, whose @PROGRAM@ blanks become `program` when the
    /// text is read. The template is not copied: it must outlive the text, as
    /// a literal does.
    static HelpText fromTemplate(std::string_view templ, std::string program) {
        HelpText t;
        t.text_ = std::move(program);
        t.template_ = templ;
        t.isTemplate_ = true;
        return t;
    }
    /// The text `text` as it is, not copied: it must outlive the text, as a
    /// literal does.
    static HelpText literal(std::string_view text) {
        HelpText t;
        t.template_ = text;
        t.isLiteral_ = true;
        return t;
    }

    /// The text, its template filled in.
    std::string str() const;
    bool empty() const {
        return isTemplate_ ? str().empty() : isLiteral_ ? template_.empty() : text_.empty();
    }
    friend bool operator==(const HelpText& a, std::string_view b) { return a.str() == b; }

private:
    std::string text_;           ///< the text, or the program's name for a template
    std::string_view template_;  ///< the template, or the literal text
    bool isTemplate_ = false;
    bool isLiteral_ = false;
};

using Args = std::vector<std::string>;

/// An action: reads the run (its command, positional arguments and flag
/// values). Actions that cannot fail always return nullopt.
using Action = std::function<std::optional<Error>(const Invocation&, Io&)>;

/// A positional-argument check of a command's own.
using ArgsCheck = std::function<std::optional<Error>(const Command&, const Args&)>;

/// One completion answer: candidate lines and the directive bits.
struct Completions {
    std::vector<std::string> candidates;
    Directive directive = Directive::Default;
};

/// A candidate line: `value`, a tab and its description.
std::string candidateLine(std::string_view value, std::string_view description);

/// Completes positional arguments: given the line being completed as a run
/// of its command (positional arguments and flag values as far as typed) and
/// the word being completed.
using ArgsCompleter = std::function<Completions(const Invocation&, const std::string& toComplete)>;

class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The record. Set these while the tree is built.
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

    /// On a root: addBuiltIns has completed the tree, so that it describes
    /// what a user can reach, the help flag of every command included.
    bool withBuiltIns = false;

    /// The usage line up to its first space.
    std::string name() const;
    /// The same, without a copy: valid while `use` stays as it is.
    std::string_view nameView() const;
    /// Names from the root down, joined by single spaces.
    std::string path() const;
    const Command* parent() const { return parent_; }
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
    /// Makes `parent` this command's parent as far as this command can tell
    /// (its path, its root) without `parent` holding it: for a command that
    /// one run makes and the tree never holds.
    void placeBelow(const Command& parent) { parent_ = &parent; }
    /// The children, made first where they are made on demand.
    const std::vector<std::unique_ptr<Command>>& children() const {
        if (childMaker_) makeChildren();
        return children_;
    }
    using Children = std::vector<std::unique_ptr<Command>>;
    /// Has `maker` make this command's children when they are first asked
    /// for, from the command they go below (placed in its tree by then): for
    /// a subtree that most runs never reach, such as the completion scripts'
    /// commands on a Tab press. Until then the command counts as available
    /// (unless hidden): `maker` must make at least one available child.
    void makeChildrenLater(Children (*maker)(const Command& parent)) { childMaker_ = maker; }
    /// Children in ascending byte order of their names (stable).
    std::vector<const Command*> sortedChildren() const;
    /// The first child, in child order, whose name or alias is `word`.
    const Command* findChild(const std::string& word) const;

    /// Defines a local boolean flag. The flag stays where it is for the
    /// life of the command, whatever is added after it.
    Flag& addFlag(std::string name, char shorthand, std::string usage);
    /// Local and persistent flags defined here, in the order defined.
    const std::list<Flag>& flags() const { return flags_; }

    /// The help command attached to this (root) command by addBuiltIns, if any.
    const Command* helpCommand = nullptr;

private:
    const Command* parent_ = nullptr;
    void makeChildren() const;

    // Mutable for the children made on demand only: once made, they stay.
    mutable Children children_;
    mutable Children (*childMaker_)(const Command&) = nullptr;
    std::list<Flag> flags_;
};

}  // namespace cli
