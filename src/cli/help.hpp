// Help and usage text, the help flag and the help command.
//
// The texts are pure functions of the tree; the show* functions pick the
// stream. Help text goes to the help destination (the nearest output
// destination set on the command or an ancestor, else standard output), a
// usage text written by itself to the usage destination (the same chain,
// else standard error).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// The command's description, a blank line, then its usage text.
std::string helpText(Command& c);

/// "Usage:" and the sections after it, ending in exactly one newline.
std::string usageText(Command& c);

/// The aligned flag lines of `flags` (sorted by name, hidden ones left out),
/// each ending in a newline.
std::string formatFlagLines(std::vector<Flag*> flags);

std::ostream& helpStream(const Command& c, Io& io);
std::ostream& usageStream(const Command& c, Io& io);
std::ostream& errorStream(const Command& c, Io& io);

void showHelp(Command& c, Io& io);
void showUsage(Command& c, Io& io);

/// Gives the command the help flag "-h, --help" unless its effective set
/// already has a flag named help.
void ensureHelp(Command& c);

/// Creates the root's help command the first time, and (re)attaches it as the
/// root's last child. Does nothing when the root has no children.
void addHelpCommand(Command& root);

}  // namespace cli
