// Manual pages from the command tree, in man(7): one page per visible
// command, named after its path ("prog sub" -> "prog-sub"), in section 1.
//
// The texts are pure functions of the tree, so a program builds its pages
// at build time from the same tree that prints its help. What the tree does
// not hold (exit status, environment, files) the program passes in as man(7)
// source, which is copied as it is.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/command.hpp"

namespace cli {

struct ManOptions {
    /// The .TH date, e.g. "2026-12-20"; empty leaves it out.
    std::string date;
    /// The .TH source, e.g. "velk 0.1.0".
    std::string source;
    /// The .TH manual title.
    std::string manual = "User Commands";
    /// Extra man(7) source per page name, whole sections (".SH ..."),
    /// placed after the generated sections and before SEE ALSO.
    std::map<std::string, std::string> extra;
};

struct ManPage {
    std::string name;  ///< "prog-sub", without the section
    std::string text;  ///< the page's man(7) source
};

/// The page name of a command: its path with spaces made "-".
std::string manPageName(const Command& c);

/// Text made safe for a man(7) text line or macro argument: "\" as "\e",
/// "-" as "\-", quotes, accents and tildes as named glyphs, non-ASCII as
/// \[uXXXX], other control characters and invalid UTF-8 dropped or replaced,
/// and a leading "." or "'" guarded. Newlines stay, to be split by the caller.
std::string manEscape(const std::string& text);

/// The page of `c`, drawn from its help model (help.hpp), with its help flag
/// where the tree has the built-ins (addBuiltIns, dispatch.hpp): NAME, SYNOPSIS, DESCRIPTION,
/// OPTIONS (its own flags, then those it inherits), COMMANDS (the subcommands its help lists),
/// EXAMPLES, the extra sections, SEE ALSO (its parent and subcommands).
std::string manPage(const Command& c, const ManOptions& options);

/// The pages of `root` and of every visible command below it (a tree
/// completed by addBuiltIns, dispatch.hpp, has the pages a user can reach), root first,
/// then depth-first in name order. Hidden commands get no page.
std::vector<ManPage> manPages(const Command& root, const ManOptions& options);

}  // namespace cli
