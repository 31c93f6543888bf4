/*
 * Checks the distance used to compare a mistyped word with command names, and which children are
 * then suggested for it.
 */
#include "cli/suggest.hpp"

#include <gtest/gtest.h>

#include "cli/help_command.hpp"
#include "support/commands.hpp"

namespace {

// Swapped letters cost two edits, as in "isntall", and \xc3\xa9 against "e" costs two because it
// is two bytes.
TEST(EditDistance, CountsByteEdits) {
    struct Case {
        const char* a;
        const char* b;
        size_t d;
    };
    for (Case c :
         {Case{"", "", 0}, Case{"", "abc", 3}, Case{"abc", "", 3}, Case{"install", "install", 0},
          Case{"instal", "install", 1}, Case{"isntall", "install", 2}, Case{"inst", "install", 3},
          Case{"complet", "completion", 3}, Case{"ninstall", "uninstall", 1},
          Case{"kitten", "sitting", 3}, Case{"\xc3\xa9", "e", 2}})
        EXPECT_EQ(cli::editDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

// Case is ignored and up to two edits are accepted, so "Install" also gives "uninstall". "inst" is
// three edits away from "install" but is its beginning, which is enough.
TEST(Suggestions, AvailableChildrenInChildOrder) {
    const std::unique_ptr<cli::Command> root = support::sampleTree();
    cli::addHelpCommand(*root);
    struct Case {
        const char* word;
        std::vector<std::string> suggested;
    };
    for (Case c :
         {Case{"instal", {"install"}}, Case{"Install", {"install", "uninstall"}},
          Case{"INSTALL", {"install", "uninstall"}}, Case{"inst", {"install"}},
          Case{"ninstall", {"install", "uninstall"}}, Case{"grop", {"group"}}, Case{"hepl", {}},
          Case{"help", {}}, Case{"secre", {}}, Case{"idle", {}}, Case{"zzzzzzzz", {}}})
        EXPECT_EQ(cli::suggestionsFor(*root, c.word), c.suggested) << c.word;
}

}  // namespace
