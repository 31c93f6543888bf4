// Which keys the keyring lacks, asked of the real gpg in a keyring of the
// test's own.
#include "cmd/pgpkeys.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A public key made for this test only: Test <t@example.org>.
constexpr const char* kFingerprint = "8E53962AC238489D8C06AB1F5854EC3E2DF6E2A3";
// kFingerprint is the fingerprint of this key, and the long id and the spaced form in the test
// below are derived from it, so all of them have to change together.
constexpr const char* kKey = R"(-----BEGIN PGP PUBLIC KEY BLOCK-----

mDMEayif1hYJKwYBBAHaRw8BAQdAuWe9ugPRV+w/qwTsR4g/jve+sNiM9IKCSXXG
U19IIz60FFRlc3QgPHRAZXhhbXBsZS5vcmc+iJAEExYIADgWIQSOU5YqwjhInYwG
qx9YVOw+LfbiowUCayif1gIbAwULCQgHAgYVCgkICwIEFgIDAQIeAQIXgAAKCRBY
VOw+Lfbio8P6AP4xEz7leGpmlOEs3vT9L8gzKX7tbcnuGGheM74kKRNemAD+LiEI
4cU5DUJCbwm/PY43lguiho04LwqmIADJ5fAzlQI=
=WAKx
-----END PGP PUBLIC KEY BLOCK-----
)";
// Well formed, with 40 hex digits like a real fingerprint, but not in the test's keyring.
constexpr const char* kAbsent = "0123456789ABCDEF0123456789ABCDEF01234567";

TEST(PgpKeys, TellsWhichKeysTheKeyringLacks) {
    char tmpl[] = "/tmp/velk-gpg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path home = tmpl;
    const char* old = getenv("GNUPGHOME");
    const std::string saved = old ? old : "";
    setenv("GNUPGHOME", home.c_str(), 1);
    std::ofstream(home / "key.asc") << kKey;
    std::string ignored;
    // No agent is needed for public keys, and none is left running.
    ASSERT_TRUE(sys::run({.program = "gpg",
                          .args = {"--batch", "--no-autostart", "--import", "--",
                                   (home / "key.asc").string()},
                          .captured = &ignored})
                    .ok())
        << ignored;

    const std::string longId = "0x5854ec3e2df6e2a3";
    const std::string spaced = "8E53 962A C238 489D 8C06  AB1F 5854 EC3E 2DF6 E2A3";
    int calls = 0;
    const sys::SplitRunner gpg = [&calls](const std::string& program,
                                          const std::vector<std::string>& args, size_t limit) {
        ++calls;
        return sys::runSplit(program, args, limit);
    };
    // One gpg for all of them: a key it cannot read ("0x 1") is not asked,
    // since it would make gpg list none of the others.
    const auto m = cmd::pgpkeys::missingKeys(
        {kAbsent, kFingerprint, longId, spaced, "0x 1", kAbsent, "-x"}, gpg);
    EXPECT_FALSE(m.error);
    EXPECT_EQ(m.keys, (std::vector<std::string>{kAbsent, "0x 1", "-x"}));
    EXPECT_EQ(calls, 1);
    // None there: gpg's status is then 2, which is no error.
    const auto none = cmd::pgpkeys::missingKeys({kAbsent}, gpg);
    EXPECT_FALSE(none.error);
    EXPECT_EQ(none.keys, std::vector<std::string>{kAbsent});
    // Ten thousand keys are one gpg run still.
    std::vector<std::string> many;
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        many.push_back(std::string(40 - n.size(), 'A') + n);
    }
    many.push_back(kFingerprint);
    calls = 0;
    const auto lots = cmd::pgpkeys::missingKeys(many, gpg);
    EXPECT_FALSE(lots.error);
    EXPECT_EQ(lots.keys.size(), 10000u);
    EXPECT_EQ(calls, 1);

    if (old) {
        setenv("GNUPGHOME", saved.c_str(), 1);
    } else {
        unsetenv("GNUPGHOME");
    }
    fs::remove_all(home);
}

TEST(PgpKeys, AsksNothingForNoKeysAndSaysWhenGpgCannotRun) {
    int calls = 0;
    // Reports that the program could not be found, under whatever name it was asked for, and
    // counts how often it was tried.
    const sys::SplitRunner missing = [&calls](const std::string& program,
                                              const std::vector<std::string>&, size_t) {
        ++calls;
        sys::Split s;
        s.outcome.kind = sys::Outcome::Kind::NotFound;
        s.outcome.program = program;
        return s;
    };
    EXPECT_TRUE(cmd::pgpkeys::missingKeys({}, missing).keys.empty());
    EXPECT_EQ(calls, 0);
    // Without gpg nothing is known about the key, so the result is an error and not a list of
    // missing keys.
    const auto m = cmd::pgpkeys::missingKeys({kFingerprint}, missing);
    ASSERT_TRUE(m.error);
    EXPECT_EQ(*m.error,
              "gpg --list-keys failed: exec: \"gpg\": executable file not found in $PATH");
}

}  // namespace
