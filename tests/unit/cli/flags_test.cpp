#include "cli/flags.hpp"

#include <gtest/gtest.h>

namespace {

using cli::Args;
using cli::Command;

// A root with one boolean flag and a child without flags of its own.
struct FlagsFixture : testing::Test {
    Command root;
    Command* child = nullptr;
    void SetUp() override {
        root.use = "prog";
        root.addFlag("toggle", 't', "toggle it");
        root.addFlag("all", 'a', "all of them");
        auto c = std::make_unique<Command>();
        c->use = "sub";
        child = &root.addChild(std::move(c));
    }
    std::string parse(Command& c, const Args& words, Args* positionals = nullptr) {
        Args out;
        auto e = cli::parseFlags(c, words, out);
        if (positionals) *positionals = out;
        return e ? e->message : "";
    }
};

TEST_F(FlagsFixture, AcceptsExactlyTheTwelveBooleanTexts) {
    for (const char* t : {"1", "t", "T", "true", "TRUE", "True"})
        EXPECT_EQ(cli::parseBool(t), true) << t;
    for (const char* f : {"0", "f", "F", "false", "FALSE", "False"})
        EXPECT_EQ(cli::parseBool(f), false) << f;
    for (const char* bad : {"", "tRUE", "yes", "no", "on", "off", " true", "true ", "2", "fAlse"})
        EXPECT_FALSE(cli::parseBool(bad).has_value()) << bad;
}

TEST_F(FlagsFixture, SplitsFlagsFromPositionals) {
    struct Case {
        Args words;
        Args positionals;
        bool toggle;
    };
    const Case cases[] = {
        {{"a", "--toggle", "b"}, {"a", "b"}, true},
        {{"--toggle", "false"}, {"false"}, true},  // a boolean never takes the next word
        {{"--toggle=false"}, {}, false},
        {{"-t=0"}, {}, false},
        {{"-ta"}, {}, true},
        {{"-tt", "-t", "--toggle=F"}, {}, false},  // repetition is fine, last one wins
        {{"-", "", "x"}, {"-", "", "x"}, false},
        {{"a", "--", "-t", "--bogus", "--"}, {"a", "-t", "--bogus", "--"}, false},
        {{"-t=TRUE"}, {}, true},
    };
    for (const Case& c : cases) {
        Command r;
        r.addFlag("toggle", 't', "");
        r.addFlag("all", 'a', "");
        Args positionals;
        EXPECT_EQ(parse(r, c.words, &positionals), "") << testing::PrintToString(c.words);
        EXPECT_EQ(positionals, c.positionals) << testing::PrintToString(c.words);
        EXPECT_EQ(r.flags[0].value, c.toggle) << testing::PrintToString(c.words);
    }
}

TEST_F(FlagsFixture, ReportsTheFirstErrorWithItsExactText) {
    struct Case {
        Args words;
        std::string message;
    };
    const std::string cause = "cli::parseBool: parsing ";
    const Case cases[] = {
        {{"---x"}, "bad flag syntax: ---x"},
        {{"--=x"}, "bad flag syntax: --=x"},
        {{"--="}, "bad flag syntax: --="},
        {{"--bogus=1"}, "unknown flag: --bogus"},
        {{"--t"}, "unknown flag: --t"},
        {{"-toggle"}, "unknown shorthand flag: 'o' in -oggle"},
        {{"-tfalse"}, "unknown shorthand flag: 'f' in -false"},
        {{"-xt"}, "unknown shorthand flag: 'x' in -xt"},
        {{"-t="}, "unknown shorthand flag: '=' in -="},
        {{"-\n"}, "unknown shorthand flag: '\\n' in -\n"},
        {{"-'"}, "unknown shorthand flag: '\\'' in -'"},
        {{"--toggle=maybe"},
         "invalid argument \"maybe\" for \"-t, --toggle\" flag: " + cause +
             "\"maybe\": invalid syntax"},
        {{"-t=maybe"},
         "invalid argument \"maybe\" for \"-t, --toggle\" flag: " + cause +
             "\"maybe\": invalid syntax"},
        {{"--toggle="},
         "invalid argument \"\" for \"-t, --toggle\" flag: " + cause + "\"\": invalid syntax"},
        {{"--toggle=a\tb"},
         "invalid argument \"a\\tb\" for \"-t, --toggle\" flag: " + cause +
             "\"a\\tb\": invalid syntax"},
        // The first error ends the parse; later words are not looked at.
        {{"--bogus", "---x"}, "unknown flag: --bogus"},
        {{"--help", "--bogus"}, "unknown flag: --help"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(root, c.words), c.message) << c.words[0];
}

TEST_F(FlagsFixture, DisplayNameWithoutShorthand) {
    child->addFlag("no-descriptions", 0, "");
    EXPECT_EQ(parse(*child, {"--no-descriptions=x"}),
              "invalid argument \"x\" for \"--no-descriptions\" flag: cli::parseBool: parsing "
              "\"x\": invalid syntax");
}

TEST_F(FlagsFixture, SetMarkStaysOnceAssignedEvenToFalse) {
    EXPECT_EQ(parse(root, {"--toggle=false"}), "");
    EXPECT_TRUE(root.flags[0].changed);
    EXPECT_EQ(parse(root, {}), "");
    EXPECT_TRUE(root.flags[0].changed);
    EXPECT_FALSE(root.flags[1].changed);
}

TEST_F(FlagsFixture, LocalFlagsAreNotInheritedButPersistentOnesAre) {
    EXPECT_EQ(parse(*child, {"-t"}), "unknown shorthand flag: 't' in -t");
    EXPECT_EQ(parse(*child, {"--toggle"}), "unknown flag: --toggle");
    root.flags[1].persistent = true;
    EXPECT_EQ(parse(*child, {"-a", "--all"}), "");
    ASSERT_EQ(cli::inheritedFlags(*child).size(), 1u);
    // The nearest definition of a name wins.
    child->addFlag("all", 0, "child's own");
    EXPECT_TRUE(cli::inheritedFlags(*child).empty());
    EXPECT_EQ(cli::findFlag(*child, "all")->usage, "child's own");
}

TEST_F(FlagsFixture, OnlyUndefinedFlagsTakeAValue) {
    struct Case {
        const char* word;
        bool takes;
    };
    for (Case c : {Case{"--toggle", false}, Case{"-t", false}, Case{"--help", true},
                   Case{"-h", true}, Case{"--bogus", true}, Case{"---x", true}, Case{"-x", true},
                   Case{"--bogus=1", false}, Case{"-x=1", false}, Case{"-tx", false},
                   Case{"-=", false}, Case{"-", false}, Case{"", false}, Case{"word", false}})
        EXPECT_EQ(cli::takesValue(root, c.word), c.takes) << c.word;
}

}  // namespace
