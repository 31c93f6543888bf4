// What velk says beyond its stage lines: the AUR's risk warnings, close
// names, new orphans and the next steps after a stop, each text whole.
#include "cmd/advice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using cmd::rpc::Package;

constexpr long long kDay = 24 * 60 * 60;
constexpr long long kNow = 1798761600;  // 2027-01-01 00:00:00 UTC
const std::string kAur = "https://aur.archlinux.org";

Package record(const std::string& name, const std::string& base, bool orphaned,
               std::optional<long long> outOfDate, std::optional<long long> submitted) {
    Package p;
    p.name = name;
    p.base = base;
    p.orphaned = orphaned;
    p.outOfDate = outOfDate;
    p.firstSubmitted = submitted;
    return p;
}

TEST(Advice, UtcDates) {
    EXPECT_EQ(cmd::advice::utcDate(0), "1970-01-01");
    EXPECT_EQ(cmd::advice::utcDate(kNow), "2027-01-01");
    EXPECT_EQ(cmd::advice::utcDate(kNow - 1), "2026-12-31");
    EXPECT_EQ(cmd::advice::utcDate(951782400), "2000-02-29");
}

TEST(Advice, OneWarningPerRiskyBase) {
    const std::string tree = kAur + "/cgit/aur.git/tree/?h=";
    const long long old = kNow - 400 * kDay;
    struct Case {
        const char* what;
        Package rec;
        std::string line;  // "" for none
    } cases[] = {
        {"kept up", record("a", "a", false, std::nullopt, old), ""},
        {"a record that says nothing", record("a", "a", false, std::nullopt, std::nullopt), ""},
        {"orphaned", record("a", "a", true, std::nullopt, old),
         "warning: a: no maintainer; read its files before it is built: " + tree + "a\n"},
        {"flagged", record("a", "a", false, kNow - 3 * kDay, old),
         "warning: a: flagged out of date on 2026-12-29; read its files before it is built: " +
             tree + "a\n"},
        {"new", record("a", "a", false, std::nullopt, kNow - 13 * kDay),
         "warning: a: first submitted on 2026-12-19; read its files before it is built: " + tree +
             "a\n"},
        {"fourteen days old is not new", record("a", "a", false, std::nullopt, kNow - 14 * kDay),
         ""},
        {"submitted in the future (a clock behind)",
         record("a", "a", false, std::nullopt, kNow + kDay),
         "warning: a: first submitted on 2027-01-02; read its files before it is built: " + tree +
             "a\n"},
        {"all three, one line", record("a", "a", true, 0, kNow - kDay),
         "warning: a: no maintainer, flagged out of date on 1970-01-01, first submitted on "
         "2026-12-31; read its files before it is built: " +
             tree + "a\n"},
        {"a split package's record speaks for its base; the base is named and encoded",
         record("gtk+-doc", "gtk+", true, std::nullopt, old),
         "warning: gtk+: no maintainer; read its files before it is built: " + tree + "gtk%2B\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = c.rec.base;
        EXPECT_EQ(cmd::advice::riskWarnings(kAur, {base}, {c.rec}, kNow), c.line);
    }

    // In the plan's order, each base once, a base without a record passed
    // over; its first record counts.
    const std::vector<Package> records = {
        record("b", "b", true, std::nullopt, old),
        record("a", "a", false, std::nullopt, kNow),
        record("a-extra", "a", true, std::nullopt, old),
    };
    EXPECT_EQ(
        cmd::advice::riskWarnings(kAur, {"a", "c", "b", "a"}, records, kNow),
        "warning: a: first submitted on 2027-01-01; read its files before it is built: " + tree +
            "a\nwarning: b: no maintainer; read its files before it is built: " + tree + "b\n");

    EXPECT_EQ(cmd::advice::riskUnknown("curl \"https://x/rpc\" failed: (7) Could not connect"),
              "warning: cannot ask the aur whether the packages have a maintainer, are flagged "
              "out of date or are new: curl \"https://x/rpc\" failed: (7) Could not connect\n");
}

TEST(Advice, NewOrphansAndTheCommandThatRemovesThem) {
    struct Case {
        Names before, after;
        std::string line;
    } cases[] = {
        {{}, {}, ""},
        {{"a", "b"}, {"b", "a"}, ""},
        {{"a", "b"}, {"a"}, ""},
        {{"a"}, {"a", "go"}, "new orphan: go; to remove it: sudo pacman -Rns -- go\n"},
        {{"b"},
         {"a", "b", "c++-lib"},
         "new orphans: a c++-lib; to remove them: sudo pacman -Rns -- a c++-lib\n"},
        // Names from pacman are shown safely; the command pastes as meant.
        {{},
         {"x\x1b[2J"},
         "new orphan: \"x\\x1b[2J\"; to remove it: sudo pacman -Rns -- $'x\\x1b[2J'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd::advice::orphansLine(c.before, c.after), c.line);
}

TEST(Advice, NextStepsAfterAStop) {
    EXPECT_EQ(cmd::advice::didYouMean({}), "");
    EXPECT_EQ(cmd::advice::didYouMean({"yay", "yay-bin"}),
              "\n\ndid you mean this?\n\tyay\n\tyay-bin");

    EXPECT_EQ(cmd::advice::providerChoice({}), "");
    EXPECT_EQ(cmd::advice::providerChoice({"a-git", "a-bin"}),
              "\n\ninstall one of them first:\n\tvelk install a-git\n\tvelk install a-bin");
    EXPECT_EQ(cmd::advice::providerChoice({"a", "b", "c", "d", "e"}),
              "\n\ninstall one of them first:\n\tvelk install a\n\tvelk install b\n\tvelk "
              "install c\n\t(and 2 more)");

    EXPECT_EQ(cmd::advice::keptClone("foo",
                                     "\"foo-1-1-any.pkg.tar.zst\": the working directory "
                                     "has a file of that name"),
              "warning: kept the clone foo: \"foo-1-1-any.pkg.tar.zst\": the working directory "
              "has a file of that name; move what you need out of it, then remove it before the "
              "next install: rm -rf -- foo\n");

    EXPECT_EQ(cmd::advice::sudoNeedsTerminal({"velk", "install", "foo bar"}),
              "error: sudo cannot ask for a password without a terminal; run this on a terminal: "
              "velk install 'foo bar'\n");

    EXPECT_EQ(cmd::advice::installedBeforeFailure({}), "");
    EXPECT_EQ(cmd::advice::installedBeforeFailure({"d"}),
              "warning: installed before the failure: d; to remove it: sudo pacman -Rns -- d\n");
    EXPECT_EQ(cmd::advice::installedBeforeFailure({"d", "b"}),
              "warning: installed before the failure: d b; to remove them: sudo pacman -Rns -- d "
              "b\n");
}

}  // namespace
