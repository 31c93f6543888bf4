#include "cmd/pkgname.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AurName, TakesOnlyWhatTheAurCanHold) {
    for (const char* ok : {"a", "lib32-gcc-libs", "gtk2+extra", "python3.11", "x@y_z", "0ad"})
        EXPECT_EQ(cmd::aurNameProblem(ok), std::nullopt) << ok;
    const std::string bad[] = {"",
                               "-x",
                               ".x",
                               "a#b",
                               "a?b",
                               "A",
                               "a b",
                               "a/b",
                               "a:b",
                               "x\xc2\x9b"
                               "2J",
                               "x\xe2\x80\xae"
                               "e",
                               "a\n"};
    for (const std::string& name : bad) EXPECT_NE(cmd::aurNameProblem(name), std::nullopt) << name;
}

}  // namespace
