// Help and usage texts: pure functions of a command, the tree above it and
// the flags a run gives it. What they show is one model, which the manual
// pages (manpage.hpp) render as well. Which stream the texts go to is
// destination.hpp's business.
#pragma once

#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/flags.hpp"

namespace cli {

/// One flag as help shows it.
struct FlagRow {
    char shorthand = 0;  ///< 0 for none
    std::string name;
    /// The text between the first pair of back quotes of the usage, which
    /// names the flag's value; "" for none.
    std::string valueName;
    /// The usage without those quotes, and " (default true)" for a flag
    /// whose default is true (the implied value goes unmentioned).
    std::string usage;
};

/// One child as help shows it.
struct ChildRow {
    const Command* command = nullptr;
    /// Listed among the commands: available, or named help.
    bool listed = false;
    /// A help topic: not runnable, not hidden, and with children that are
    /// all such topics themselves.
    bool topic = false;
};

/// What help shows of a command.
struct HelpModel {
    const Command* command = nullptr;
    /// The use line of a runnable command, in two parts: the path of the
    /// command ("velk install"), and the rest of its usage line with
    /// " [flags]" where a visible flag goes unmentioned in it.
    std::string usePath, useRest;
    /// Whether the command has an available child, so that its help lists
    /// commands at all.
    bool hasCommands = false;
    /// Visible flags sorted by name: the command's own (its help flag too),
    /// and those it inherits.
    std::vector<FlagRow> localFlags, inheritedFlags;
    /// Every child, sorted by name (stable).
    std::vector<ChildRow> children;
};

/// The model of `flags.command()` with the flags of `flags`.
HelpModel helpModel(const FlagSet& flags);

/// The rows of the visible flags among `flags`, sorted by name (stable).
std::vector<FlagRow> flagRows(std::vector<const Flag*> flags);

/// The command's description, a blank line, then its usage text.
std::string helpText(const FlagSet& flags);

/// "Usage:" and the sections after it, ending in exactly one newline.
std::string usageText(const FlagSet& flags);

/// The aligned flag lines of `rows`, each ending in a newline.
std::string formatFlagLines(const std::vector<FlagRow>& rows);

}  // namespace cli
