#include "cli/suggest.hpp"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
