// Flag sets, word splitting and flag errors.
//
// Every flag is boolean. Words are split GNU-style: long flags ("--name",
// "--name=value"), shorthand groups ("-t", "-tt", "-t=false"), and "--" as
// the end of flags. Flags and positional arguments may be interleaved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// The flags a command's words are parsed against: its own flags, then the
/// persistent flags of its ancestors (nearest first) whose names are not
/// taken yet.
std::vector<const Flag*> effectiveFlags(const Command& c);

/// The persistent flags of the ancestors, nearest first, less those whose
/// names the command itself defines.
std::vector<const Flag*> inheritedFlags(const Command& c);

/// Flags defined on the command itself.
std::vector<const Flag*> localFlags(const Command& c);

/// Looks a flag up in the command's effective set.
const Flag* findFlag(const Command& c, std::string_view name);
const Flag* findShorthand(const Command& c, char shorthand);

/// The flags that one run parses a command's words against: the command's
/// effective set and, where the run gives it one, the command's help flag
/// (help_flag.hpp), which counts as a local flag defined last. A set stays
/// where it was made (it can be neither copied nor moved), so that the
/// address of its help flag holds for as long as the set does.
class FlagSet {
public:
    /// The effective set of `c` alone, without a help flag.
    explicit FlagSet(const Command& c) : command_(&c) {}
    /// The effective set of `c` with `help` added.
    FlagSet(const Command& c, std::optional<Flag> help) : command_(&c), help_(std::move(help)) {}
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

    const Command& command() const { return *command_; }
    /// The run's help flag; null without one.
    const Flag* help() const { return help_ ? &*help_ : nullptr; }
    const Flag* find(std::string_view name) const;
    const Flag* findShorthand(char shorthand) const;
    /// The command's own flags, then the help flag.
    std::vector<const Flag*> local() const;
    std::vector<const Flag*> inherited() const { return inheritedFlags(*command_); }

private:
    const Command* command_;
    std::optional<Flag> help_;
};

/// What the words of one run gave the flags of a set: a value and a set mark
/// for each flag they assigned. The tree's flags are never written.
class FlagValues {
public:
    /// The value the words gave `f`, else its default.
    bool value(const Flag& f) const;
    /// Whether the words assigned `f`, even to its default.
    bool isSet(const Flag& f) const;
    void assign(const Flag& f, bool value);

private:
    std::vector<std::pair<const Flag*, bool>> assigned_;
};

/// The accepted boolean texts: 1 t T true TRUE True and 0 f F false FALSE
/// False. Anything else is nullopt.
std::optional<bool> parseBool(std::string_view text);

/// Whether `word` would take the word after it as its value, judged against
/// the command's effective set as it stands. Only an undefined flag written
/// as "--name" or "-x" does: boolean flags never take a separate value.
bool takesValue(const Command& c, std::string_view word);

/// Parses `words` against `set`, noting the flags' values in `values` and
/// collecting the positional arguments. Returns the first error; flags
/// assigned before it keep their values.
std::optional<Error> parseFlags(const FlagSet& set, const Args& words, Args& positionals,
                                FlagValues& values);

}  // namespace cli
