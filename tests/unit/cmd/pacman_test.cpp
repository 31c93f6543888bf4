// The batched pacman questions: a stand-in pacman that answers like the
// real one from a small model, for the batching and fallback rules, and the
// real pacman over a private database for what its answers look like.
#include "cmd/pacman.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "sys/interrupt.hpp"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Builds the answer of a pacman that ran to its end. Tests that need another ending start from
// this and overwrite outcome.kind, as the SIGINT case does, where code then holds the signal
// number in place of an exit status.
sys::Split answer(int code, std::string out = "", std::string err = "") {
    sys::Split s;
    s.outcome.kind = sys::Outcome::Kind::Exited;
    s.outcome.code = code;
    s.outcome.program = "pacman";
    s.out = std::move(out);
    s.err = std::move(err);
    return s;
}

// pacman -Sp as the model says: what is in the repositories, what makes any
// batch it is part of fail (a conflict), and whether every call fails (a
// damaged database, or none configured).
struct FakeRepos {
    // Whole dependency strings, compared letter by letter: "b>=1" is found only if exactly that
    // text is in the set. The model does no version comparison.
    std::set<std::string> repo{};
    // Names that fail in a batch of two or more and pass when asked alone.
    std::set<std::string> conflicting{};
    std::string brokenWith{};  // every call fails with this message
    // The dependencies of each call in order, without the fixed options, so a test can check how a
    // batch was retried or split.
    std::vector<Names> calls{};

    // The returned function holds a pointer to this object, so the object must stay alive and in
    // place for as long as the runner is used.
    cmd::pacman::Runner runner() {
        return [this](const sys::Child& c) {
            EXPECT_EQ(c.program, "pacman");
            EXPECT_EQ(c.envChanges, Names{"LC_ALL=C"});
            // Five options come before the dependencies, and "--" has to be the last of them, so
            // that a name starting with a dash is not read as an option. The slice needs at least
            // five arguments.
            const Names options(c.args.begin(), c.args.begin() + 5);
            EXPECT_EQ(options, (Names{"-Sp", "--print-format", "%n", "--noconfirm", "--"}));
            const Names deps(c.args.begin() + 5, c.args.end());
            calls.push_back(deps);
            // The general failure comes first and the missing targets are added after it, so one
            // call can report both. With no repository configured and "x" asked, the text has two
            // lines, the second being "error: target not found: x".
            std::string err = brokenWith;
            for (const std::string& d : deps)
                if (repo.count(d) == 0) err += "error: target not found: " + d + "\n";
            // A missing target hides a conflict. For {"x", "a", "c"} with c conflicting, the first
            // call complains of x only; the conflict shows up in the second call, {"a", "c"}, and
            // each is then asked alone.
            if (!brokenWith.empty() || !err.empty()) return answer(1, "", err);
            if (deps.size() > 1 && std::any_of(deps.begin(), deps.end(), [this](auto& d) {
                    return conflicting.count(d) != 0;
                }))
                return answer(1, "", "error: unresolvable package conflicts detected\n");
            // Success prints nothing here, so these tests pin down what is read from the status
            // and the error text, not from the printed names.
            return answer(0, "", "");
        };
    }
};

// Each row fixes both the result and the exact sequence of calls. When nothing in the batch was
// found, there is nothing left to retry, so one call is enough; with no dependencies pacman is not
// run at all.
TEST(PacmanRepositories, OneCallAndOneRetryWithoutWhatWasNotFound) {
    struct Case {
        const char* what;
        Names deps;
        std::set<std::string> conflicting;
        Names notInRepos;
        std::vector<Names> calls;
    } cases[] = {
        {"all there", {"a", "b>=1"}, {}, {}, {{"a", "b>=1"}}},
        {"some missing",
         {"a", "x<2", "b>=1", "y"},
         {},
         {"x<2", "y"},
         {{"a", "x<2", "b>=1", "y"}, {"a", "b>=1"}}},
        {"none there", {"x", "y"}, {}, {"x", "y"}, {{"x", "y"}}},
        {"no dependencies", {}, {}, {}, {}},
        // A batch that fails for another reason: each is asked alone.
        {"conflict", {"a", "c"}, {"c"}, {}, {{"a", "c"}, {"a"}, {"c"}}},
        {"conflict after the retry",
         {"x", "a", "c"},
         {"c"},
         {"x"},
         {{"x", "a", "c"}, {"a", "c"}, {"a"}, {"c"}}},
    };
    for (const auto& c : cases) {
        // A new model for each row, so that its calls start empty. The version constraint is part
        // of the name in the set.
        FakeRepos pacman{.repo = {"a", "b>=1", "c"}, .conflicting = c.conflicting};
        const auto r = cmd::pacman::notInRepositories(c.deps, pacman.runner());
        // The text after << is evaluated only when the expectation fails, which is when the error
        // has a value to dereference.
        EXPECT_FALSE(r.error) << c.what << ": " << *r.error;
        EXPECT_EQ(r.value, c.notInRepos) << c.what;
        EXPECT_EQ(pacman.calls, c.calls) << c.what;
    }
}

// A failure that is not "target not found" is never read as "not in the
// repositories", even when pacman also says "target not found".
TEST(PacmanRepositories, AnyOtherFailureIsAnErrorQuotingPacman) {
    const std::string damaged = "error: could not read db 'core' (Missing type keyword)\n";
    FakeRepos broken{.repo = {"a"}, .brokenWith = damaged};
    auto r = cmd::pacman::notInRepositories({"a", "x"}, broken.runner());
    // The quoted text has no "target not found: x", so it comes from the second call, which asked
    // for a alone. Because that call failed too, x is not reported as missing either.
    EXPECT_EQ(r.error, "pacman -Sp failed: exit status 1\n" + damaged);
    EXPECT_EQ(broken.calls, (std::vector<Names>{{"a", "x"}, {"a"}}));

    // Asked alone already: not asked again.
    const std::string none = "error: no usable package repositories configured.\n";
    FakeRepos unconfigured{.brokenWith = none};
    r = cmd::pacman::notInRepositories({"x"}, unconfigured.runner());
    EXPECT_EQ(r.error,
              "pacman -Sp failed: exit status 1\n" + none + "error: target not found: x\n");
    EXPECT_EQ(unconfigured.calls.size(), 1u);

    // Interrupted, or not started: no other call.
    int calls = 0;
    sys::Split killed = answer(0);
    killed.outcome.kind = sys::Outcome::Kind::Signaled;
    killed.outcome.code = SIGINT;
    // Two dependencies are asked, so a fallback to single questions would show as more than one
    // call. After a signal that fallback must not start, or an interrupt would only move on to the
    // next pacman.
    r = cmd::pacman::notInRepositories({"a", "b"}, [&](const sys::Child&) {
        ++calls;
        return killed;
    });
    EXPECT_EQ(r.error, "pacman -Sp failed: signal: interrupt\n");
    EXPECT_EQ(calls, 1);
}

// Status 127 is an answer only when the output names something that was asked. In the third row
// "d" was not among "a>=2", "b" and "c", so the same status is reported as a failure.
TEST(PacmanUnsatisfied, ReadsTheListOfStatus127) {
    struct Case {
        sys::Split answer;
        Names unsatisfied;
        std::optional<std::string> error;
    } cases[] = {
        {answer(0), {}, {}},
        {answer(127, "c\na>=2\n"), {"a>=2", "c"}, {}},
        {answer(127, "d\n"), {}, "pacman -T failed: exit status 127\n"},
        {answer(255, "", "error: failed to initialize alpm library:\n"),
         {},
         "pacman -T failed: exit status 255\nerror: failed to initialize alpm library:\n"},
    };
    for (const auto& c : cases) {
        // Filled inside the runner and checked after the call, so the check also fails if the
        // runner was never called.
        Names args;
        const auto r = cmd::pacman::unsatisfied({"a>=2", "b", "c"}, [&](const sys::Child& child) {
            args = child.args;
            return c.answer;
        });
        EXPECT_EQ(args, (Names{"-T", "--", "a>=2", "b", "c"}));
        EXPECT_EQ(r.value, c.unsatisfied);
        EXPECT_EQ(r.error, c.error);
    }
    // A pacman that is not installed is treated differently from one that fails: no error, and
    // nothing is reported as unsatisfied.
    sys::Split missing;
    missing.outcome.kind = sys::Outcome::Kind::NotFound;
    const auto r = cmd::pacman::unsatisfied({"a"}, [&](const sys::Child&) { return missing; });
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(r.value.empty());
}

// Exit status 1 does not settle the matter by itself. With "was not found" on the error output the
// names that were printed still count; with any other message, as in the last row, the whole call
// is an error.
TEST(PacmanInstalled, OnlyTheNameItselfCounts) {
    struct Case {
        sys::Split answer;
        Names themselves;
        std::optional<std::string> error;
    } cases[] = {
        {answer(0, "a\nb\n"), {"a", "b"}, {}},
        // b is answered by its provider, c is not installed.
        {answer(1, "a\nprovider\n", "error: package 'c' was not found\n"), {"a"}, {}},
        {answer(1, "", "error: failed to initialize alpm library:\n"),
         {},
         "pacman -Qq failed: exit status 1\nerror: failed to initialize alpm library:\n"},
    };
    for (const auto& c : cases) {
        // The same three names are asked in each row. "provider" in the output matches none of
        // them and is dropped, which leaves b out of the result.
        const auto r =
            cmd::pacman::installedAsThemselves({"a", "b", "c"}, [&](const sys::Child& ch) {
                EXPECT_EQ(ch.args, (Names{"-Qq", "--", "a", "b", "c"}));
                EXPECT_EQ(ch.envChanges, Names{"LC_ALL=C"});
                return c.answer;
            });
        EXPECT_EQ(r.value, c.themselves);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(PacmanOrphans, NoneIsStatusOneWithNothingSaid) {
    sys::Split missing;
    missing.outcome.kind = sys::Outcome::Kind::NotFound;
    missing.outcome.program = "pacman";
    struct Case {
        sys::Split answer;
        Names orphans;
        std::optional<std::string> error;
    } cases[] = {
        {answer(0, "go\nrust\n"), {"go", "rust"}, {}},
        {answer(1), {}, {}},
        {answer(1, "", "error: failed to initialize alpm library:\n"),
         {},
         "pacman -Qdtq failed: exit status 1\nerror: failed to initialize alpm library:\n"},
        {missing,
         {},
         "pacman -Qdtq failed: exec: \"pacman\": executable file not found in $PATH\n"},
    };
    for (const auto& c : cases) {
        const auto r = cmd::pacman::orphans([&](const sys::Child& ch) {
            EXPECT_EQ(ch.args, Names{"-Qdtq"});
            EXPECT_EQ(ch.envChanges, Names{"LC_ALL=C"});
            return c.answer;
        });
        EXPECT_EQ(r.value, c.orphans);
        EXPECT_EQ(r.error, c.error);
    }
}

// A private pacman: its own configuration, sync database (desc entries in a
// tar.gz, as pacman reads them) and local database, all under a temporary
// directory.
class RealPacman : public ::testing::Test {
protected:
    // Lays out what the questions tell apart: foo is both installed and in the repository, bar is
    // only in the repository, and baz is only installed and provides qux. The sync entries are
    // first written under gen and then packed, since pacman reads the repository from an archive.
    void SetUp() override {
        if (!sys::findProgram("pacman", std::getenv("PATH")) ||
            !sys::findProgram("tar", std::getenv("PATH"))) {
            // CI has them: there, going without is a failure.
            const char* ci = std::getenv("CI");
            // FAIL returns from SetUp, so the skip below is not reached on CI.
            if (ci != nullptr && std::string(ci) == "true") FAIL() << "needs pacman and tar";
            GTEST_SKIP() << "needs pacman and tar";
        }
        // mkdtemp writes the final name over the X's, so this must be a writable array, and dir
        // can be set only afterwards.
        char tmpl[] = "/tmp/velk-pacman.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        package("gen", "foo", "%PROVIDES%\nlibfoo.so=1-64\n");
        package("gen", "bar", "");
        package("db/local", "foo", "%PROVIDES%\nlibfoo.so=1-64\n");
        package("db/local", "baz", "%PROVIDES%\nqux\n");
        // Pacman checks this file before it uses the local database. The last test overwrites it
        // to make that check fail.
        write(dir / "db/local/ALPM_DB_VERSION", "9\n");
        fs::create_directories(dir / "db/sync");
        std::string out;
        // With -C the entries are stored as "foo-1.0-1/desc" and so on, without the gen prefix.
        // The two directory names have to match what package() creates.
        ASSERT_TRUE(sys::run({.program = "tar",
                              .args = {"-czf", (dir / "db/sync/core.db").string(), "-C",
                                       (dir / "gen").string(), "foo-1.0-1", "bar-1.0-1"},
                              .captured = &out})
                        .ok())
            << out;
        fs::create_directories(dir / "root");
        // The two configurations share one database path and differ only in the [core] section,
        // whose name has to match core.db.
        config(dir / "pacman.conf", true);
        config(dir / "norepo.conf", false);
    }
    void TearDown() override {
        // dir is still empty when SetUp was skipped or failed before the directory was made, and
        // TearDown runs in those cases too.
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Replaces a file that exists already. The temporary stream is closed at the end of the
    // statement, so a program started next sees the whole text.
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // The version is fixed at 1.0-1, which is why "bar>=1" can be met and "foo>=2" cannot. The
    // extra text goes after a blank line and must be complete fields, each with its %NAME% header.
    void package(const std::string& db, const std::string& name, const std::string& more) {
        const fs::path d = dir / db / (name + "-1.0-1");
        write(d / "desc", "%NAME%\n" + name + "\n\n%VERSION%\n1.0-1\n\n%ARCH%\nx86_64\n\n" +
                              "%FILENAME%\n" + name + "-1.0-1-x86_64.pkg.tar.zst\n\n" + more);
        write(d / "files", "%FILES%\n\n");
    }
    // Every path points into the temporary directory, so the tests neither read nor change the
    // machine's own pacman state. SigLevel = Never lets pacman use the unsigned core.db.
    void config(const fs::path& p, bool withRepo) {
        const std::string d = dir.string();
        write(p, "[options]\nRootDir = " + d + "/root\nDBPath = " + d + "/db/\nCacheDir = " + d +
                     "/cache/\nLogFile = " + d + "/pacman.log\nGPGDir = " + d +
                     "/gnupg/\nHookDir = " + d + "/hooks/\nArchitecture = x86_64\n" +
                     "SigLevel = Never\n" +
                     (withRepo ? "\n[core]\nServer = file://" + d + "/repo\n" : ""));
    }
    // The real runner, on the private configuration, counting its calls.
    cmd::pacman::Runner runner(const std::string& conf = "pacman.conf") {
        // The file name is captured by value because the parameter may refer to a temporary that
        // is gone when the runner is called.
        return [this, conf](const sys::Child& child) {
            ++calls;
            sys::Child c = child;
            // The options go in front, since after the "--" in the arguments they would be taken
            // for package names. The child is copied first because it arrives as const.
            c.args.insert(c.args.begin(), {"--config", (dir / conf).string()});
            return cmd::pacman::systemRunner(guard)(c);
        };
    }

    fs::path dir;
    // One guard for each test, passed to every systemRunner made here.
    sys::InterruptGuard guard;
    int calls = 0;
};

TEST_F(RealPacman, AnswersEachQuestionInOneCall) {
    // foo 1.0-1 meets "foo" but not "foo>=2", baz provides qux, and nothing provides nope.
    const auto t = cmd::pacman::unsatisfied({"foo", "foo>=2", "qux", "nope"}, runner());
    EXPECT_FALSE(t.error) << *t.error;
    EXPECT_EQ(t.value, (Names{"foo>=2", "nope"}));

    // The two missing names make the first call fail, and the retry without them succeeds.
    // "libfoo.so" is found through what foo provides, although no package has that name.
    const auto s =
        cmd::pacman::notInRepositories({"foo", "bar>=1", "nope", "zz<3", "libfoo.so"}, runner());
    EXPECT_FALSE(s.error) << *s.error;
    EXPECT_EQ(s.value, (Names{"nope", "zz<3"}));

    // qux is installed only in the sense that baz provides it, so it does not count.
    const auto q = cmd::pacman::installedAsThemselves({"foo", "qux", "nope"}, runner());
    EXPECT_FALSE(q.error) << *q.error;
    EXPECT_EQ(q.value, Names{"foo"});
    EXPECT_EQ(calls, 4);  // -T, -Sp twice, -Qq
}

TEST_F(RealPacman, OrphansAreDependenciesNothingNeeds) {
    // foo and baz are explicit; of the dependencies, baz needs kept.
    EXPECT_EQ(cmd::pacman::orphans(runner()).value, Names{});
    package("db/local", "kept", "%REASON%\n1\n");
    package("db/local", "lone", "%REASON%\n1\n");
    package("db/local", "baz", "%PROVIDES%\nqux\n\n%DEPENDS%\nkept\n");
    const auto r = cmd::pacman::orphans(runner());
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.value, Names{"lone"});
}

// A thousand names, each also a file in velk's working directory (as the
// clones are): every list read whole, one call per question.
TEST_F(RealPacman, AThousandNamesAreAnsweredAsTen) {
    Names names;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    for (int i = 0; i < 1000; ++i) {
        names.push_back("dep" + std::to_string(10000 + i));
        write(work / names.back() / "PKGBUILD", "");
    }
    const fs::path old = fs::current_path();
    fs::current_path(work);
    const auto t = cmd::pacman::unsatisfied(names, runner());
    const auto s = cmd::pacman::notInRepositories(names, runner());
    fs::current_path(old);
    EXPECT_FALSE(t.error) << *t.error;
    EXPECT_EQ(t.value, names);
    EXPECT_FALSE(s.error) << *s.error;
    EXPECT_EQ(s.value, names);
    EXPECT_EQ(calls, 2);
}

// The damage adds up, so the order matters: first a configuration without repositories while both
// databases are intact, then a broken sync database, then a broken local one.
TEST_F(RealPacman, ADatabaseItCannotUseIsAnError) {
    auto r = cmd::pacman::notInRepositories({"foo"}, runner("norepo.conf"));
    EXPECT_EQ(r.error,
              "pacman -Sp failed: exit status 1\nerror: no usable package repositories "
              "configured.\n");

    write(dir / "db/sync/core.db", "garbage\n");
    r = cmd::pacman::notInRepositories({"foo", "nope"}, runner());
    ASSERT_TRUE(r.error);
    // Only the start of the message is looked for, which leaves pacman's reason in brackets free
    // to differ.
    EXPECT_NE(r.error->find("error: could not read db 'core'"), std::string::npos) << *r.error;

    write(dir / "db/local/ALPM_DB_VERSION", "garbage\n");
    const auto t = cmd::pacman::unsatisfied({"foo"}, runner());
    ASSERT_TRUE(t.error);
    // The first line takes 34 characters with its newline, and 19 more reach "error: failed to
    // in"; the rest of pacman's message is left open.
    EXPECT_EQ(t.error->substr(0, 53), "pacman -T failed: exit status 255\nerror: failed to in");
}

}  // namespace
