/*
 * Tests flag parsing and lookup directly, without dispatching a command. parseFlags sorts words
 * into positionals and values and stops at the first error. What a line assigns goes into a
 * FlagValues object, while the flag record in the command keeps only its definition and default.
 * Lookups start at the command and go up through its parents, where only persistent flags count
 * and the nearest definition of a name wins.
 */
#include "cli/flags.hpp"

#include <gtest/gtest.h>

namespace {

using cli::Args;
using cli::Command;

// A root with one boolean flag and a child without flags of its own.
struct FlagsFixture : testing::Test {
    Command root;
    // Both pointers lead into the tree owned by root and are set in SetUp, so they are valid for
    // as long as root is.
    Command* child = nullptr;
    cli::Flag* all = nullptr;
    void SetUp() override {
        root.use = "prog";
        root.addFlag("toggle", 't', "toggle it");
        all = &root.addFlag("all", 'a', "all of them");
        auto c = std::make_unique<Command>();
        c->use = "sub";
        // The tree takes ownership of the child, so its address is taken from the returned
        // reference, not from the emptied pointer.
        child = &root.addChild(std::move(c));
    }
    // Returns the error's message, or "" on success. A caller who wants the positionals or the
    // values passes pointers; otherwise they are parsed into locals and dropped.
    std::string parse(const Command& c, const Args& words, Args* positionals = nullptr,
                      cli::FlagValues* values = nullptr) {
        Args out;
        cli::FlagValues scratch;
        auto e = cli::parseFlags(cli::FlagSet(c), words, out, values ? *values : scratch);
        if (positionals) *positionals = out;
        return e ? e->message : "";
    }
};

TEST_F(FlagsFixture, AcceptsExactlyTheTwelveBooleanTexts) {
    for (const char* t : {"1", "t", "T", "true", "TRUE", "True"})
        EXPECT_EQ(cli::parseBool(t), true) << t;
    for (const char* f : {"0", "f", "F", "false", "FALSE", "False"})
        EXPECT_EQ(cli::parseBool(f), false) << f;
    // The match is exact: apart from the digits and single letters, only all-lower, all-upper and
    // capitalised spellings count, and surrounding spaces are not trimmed.
    for (const char* bad : {"", "tRUE", "yes", "no", "on", "off", " true", "true ", "2", "fAlse"})
        EXPECT_FALSE(cli::parseBool(bad).has_value()) << bad;
}

TEST_F(FlagsFixture, SplitsFlagsFromPositionals) {
    struct Case {
        Args words;
        Args positionals;
        bool toggle;
    };
    // The first "--" ends the flags and is dropped, while later ones are kept as arguments. A lone
    // "-" and an empty word are positionals, not flags. In "-ta" both letters are set.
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
        // The reference is used after another flag has been added, which works because a flag's
        // address does not change.
        const cli::Flag& toggle = r.addFlag("toggle", 't', "");
        r.addFlag("all", 'a', "");
        Args positionals;
        cli::FlagValues values;
        EXPECT_EQ(parse(r, c.words, &positionals, &values), "") << testing::PrintToString(c.words);
        EXPECT_EQ(positionals, c.positionals) << testing::PrintToString(c.words);
        EXPECT_EQ(values.value(toggle), c.toggle) << testing::PrintToString(c.words);
    }
}

TEST_F(FlagsFixture, ReportsTheFirstErrorWithItsExactText) {
    struct Case {
        Args words;
        std::string message;
    };
    const std::string cause = "cli::parseBool: parsing ";
    // Shorthands are handled from left to right and the message shows what is left of the group:
    // in "-toggle" the t is accepted, so the error names 'o' in -oggle. In "-t=" no value follows,
    // so "=" is itself read as a shorthand. Quoted parts are escaped, but the group at the end of
    // a shorthand message is printed raw. --help is unknown because this root defines no such
    // flag.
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
    // A shorthand of 0 means there is none, so the message names the flag by its long form alone.
    child->addFlag("no-descriptions", 0, "");
    EXPECT_EQ(parse(*child, {"--no-descriptions=x"}),
              "invalid argument \"x\" for \"--no-descriptions\" flag: cli::parseBool: parsing "
              "\"x\": invalid syntax");
}

TEST_F(FlagsFixture, ValuesAreTheRunsAndTheSetMarkStaysEvenForAFalse) {
    const cli::Flag& toggle = root.flags().front();
    cli::FlagValues values;
    EXPECT_EQ(parse(root, {"--toggle=false"}, nullptr, &values), "");
    // Being set and being true are separate: --toggle=false marks the flag as assigned and stores
    // false.
    EXPECT_TRUE(values.isSet(toggle));
    EXPECT_FALSE(values.value(toggle));
    EXPECT_FALSE(values.isSet(*all));
    // The default is changed after the parse and still takes effect, because an unassigned flag is
    // looked up in its record when the value is read.
    all->defaultValue = true;
    EXPECT_TRUE(values.value(*all));  // unassigned: the default
    // A second FlagValues knows nothing of the first, although both refer to the same flags.
    cli::FlagValues fresh;
    EXPECT_EQ(parse(root, {}, nullptr, &fresh), "");
    EXPECT_FALSE(fresh.isSet(toggle));
}

// A flag stays where addFlag put it, however many flags follow.
TEST(FlagRecord, KeepsItsAddressAsMoreFlagsAreAdded) {
    Command c;
    cli::Flag& first = c.addFlag("first", 'f', "the first");
    // So many additions would make a plain growing array move its elements, leaving the reference
    // `first` dangling.
    for (int i = 0; i < 64; ++i) c.addFlag("more" + std::to_string(i), 0, "");
    EXPECT_EQ(&first, &c.flags().front());
    EXPECT_EQ(first.usage, "the first");
    // A write through the early reference must show in the command's list, which proves that it is
    // the stored flag and not a copy.
    first.hidden = true;
    EXPECT_TRUE(c.flags().front().hidden);
}

TEST_F(FlagsFixture, LocalFlagsAreNotInheritedButPersistentOnesAre) {
    EXPECT_EQ(parse(*child, {"-t"}), "unknown shorthand flag: 't' in -t");
    EXPECT_EQ(parse(*child, {"--toggle"}), "unknown flag: --toggle");
    // Persistence is read at lookup time, so setting it after the child was attached is enough for
    // the child to accept the flag.
    all->persistent = true;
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
    // A word counts only if its flag is undefined and it carries no "=". Defined flags are boolean
    // and never take the next word, which is why -t gives false and -x true. The group -tx gives
    // false although x is undefined.
    for (Case c : {Case{"--toggle", false}, Case{"-t", false}, Case{"--help", true},
                   Case{"-h", true}, Case{"--bogus", true}, Case{"---x", true}, Case{"-x", true},
                   Case{"--bogus=1", false}, Case{"-x=1", false}, Case{"-tx", false},
                   Case{"-=", false}, Case{"-", false}, Case{"", false}, Case{"word", false}})
        EXPECT_EQ(cli::takesValue(root, c.word), c.takes) << c.word;
}

// Lookups walk the tree in the effective set's order: a persistent flag whose
// name is taken nearer the command is left out, its shorthand with it.
TEST(FlagLookup, FindsWhatTheEffectiveSetHoldsFirst) {
    Command root;
    root.use = "prog";
    for (auto [name, shorthand] : {std::pair{"verbose", 'v'}, {"quiet", 'q'}, {"dry", 'd'}})
        root.addFlag(name, shorthand, std::string("root's ") + name).persistent = true;
    root.addFlag("local", 'l', "root only");
    Command& mid = root.addChild(std::make_unique<Command>());
    mid.use = "mid";
    mid.addFlag("verbose", 'V', "mid's verbose").persistent = true;
    // The two flags named quick share a command, so the first one holds the name and the second is
    // left out together with its -k. Seen from mid or below, the first one's -q also comes before
    // the root's -q.
    mid.addFlag("quick", 'q', "mid's quick").persistent = true;
    mid.addFlag("quick", 'k', "mid's second quick").persistent = true;
    Command& leaf = mid.addChild(std::make_unique<Command>());
    leaf.use = "leaf";
    leaf.addFlag("dry", 0, "leaf's dry");

    // The expected answer is the first match in a plain scan of effectiveFlags. findFlag and
    // findShorthand must return the same pointer for each command, including null for a name or
    // letter that is not in the set.
    for (const Command* c : {&root, &mid, &leaf}) {
        const std::vector<const cli::Flag*> set = cli::effectiveFlags(*c);
        for (const char* name : {"verbose", "quiet", "dry", "local", "quick", "none"}) {
            const cli::Flag* expected = nullptr;
            for (const cli::Flag* f : set)
                if (!expected && f->name == name) expected = f;
            EXPECT_EQ(cli::findFlag(*c, name), expected) << c->use << " --" << name;
        }
        for (char shorthand : std::string("vVqdlkx")) {
            const cli::Flag* expected = nullptr;
            for (const cli::Flag* f : set)
                if (!expected && f->shorthand == shorthand) expected = f;
            EXPECT_EQ(cli::findShorthand(*c, shorthand), expected) << c->use << " -" << shorthand;
        }
    }
    // Spelled out for the leaf: its own dry hides the root's -d; mid's
    // verbose hides the root's -v; the second quick is left out for its name.
    EXPECT_EQ(cli::findShorthand(leaf, 'd'), nullptr);
    EXPECT_EQ(cli::findShorthand(leaf, 'v'), nullptr);
    EXPECT_EQ(cli::findShorthand(leaf, 'k'), nullptr);
    // The root's quiet has the shorthand q as well, but mid is nearer to the leaf.
    EXPECT_EQ(cli::findShorthand(leaf, 'q')->usage, "mid's quick");
    EXPECT_EQ(cli::findFlag(leaf, "verbose")->usage, "mid's verbose");
}

}  // namespace
