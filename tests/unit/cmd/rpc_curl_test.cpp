// The RPC client with the real curl, against the test's own RPC stand-in on
// 127.0.0.1 (an ephemeral port): answers read, a failed request and an
// unreachable server in one line each.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cmd/advice.hpp"
#include "cmd/rpc.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Starts the stand-in with `more` arguments, its port file in `dir`; the base
// URL it answers on, "" when it does not listen.
std::string start(const fs::path& dir, std::vector<std::string> more, pid_t& pid) {
    const std::string portFile = (dir / "port").string();
    std::vector<std::string> args = {VELK_AUR_RPC_SERVER, "--port-file", portFile, "--seconds",
                                     "60"};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    std::string port;
    for (int i = 0; i < 400 && port.empty(); ++i) {
        std::ifstream(portFile) >> port;
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return port.empty() ? "" : "http://127.0.0.1:" + port;
}

TEST(RpcCurl, AsksTheStandInThroughCurl) {
    char tmpl[] = "/tmp/velk-rpc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "utils.SRCINFO") << "pkgbase = nvidia-470xx-utils\n\tpkgver = 470\n"
                                            "\tpkgrel = 3\n\tepoch = 1\n\n"
                                            "pkgname = nvidia-470xx-utils\n\n"
                                            "pkgname = nvidia-470xx-dkms\n\tdepends = dkms\n";
    std::ofstream(dir / "foo.SRCINFO") << "pkgbase = libfoo-git\n\tpkgver = r1\n\tpkgrel = 1\n"
                                          "\tprovides = libfoo.so=1-64\n\npkgname = libfoo-git\n";
    pid_t pid = -1;
    const std::string base = start(
        dir, {"--requests", "3", (dir / "utils.SRCINFO").string(), (dir / "foo.SRCINFO").string()},
        pid);
    ASSERT_FALSE(base.empty());

    const auto info =
        cmd::rpc::info(base, {"nvidia-470xx-dkms", "nosuch", "libfoo-git"}, sys::runSplit);
    ASSERT_FALSE(info.error) << *info.error;
    const auto plan =
        cmd::rpc::planClones({"nvidia-470xx-dkms", "nosuch", "libfoo-git"}, info.value);
    ASSERT_EQ(plan.clones.size(), 2u);
    EXPECT_EQ(plan.clones[0].base, "nvidia-470xx-utils");
    EXPECT_EQ(info.value[0].version, "1:470-3");
    EXPECT_EQ(info.value[0].depends, std::vector<std::string>{"dkms"});
    EXPECT_EQ(plan.unknown, std::vector<std::string>{"nosuch"});

    const auto found = cmd::rpc::providers(base, "libfoo.so", sys::runSplit);
    ASSERT_FALSE(found.error) << *found.error;
    const auto pick = cmd::rpc::pickProvider("libfoo.so", found.value);
    ASSERT_TRUE(pick.value);
    EXPECT_EQ(pick.value->base, "libfoo-git");

    const auto missing = cmd::rpc::fetch(base + "/nowhere", sys::runSplit);
    EXPECT_EQ(missing.error,
              "curl \"" + base + "/nowhere\" failed: (22) The requested URL returned error: 404");
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);

    // It has ended: nothing listens there now.
    const auto gone = cmd::rpc::info(base, {"x"}, sys::runSplit);
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->rfind("curl \"" + base + "/rpc/v5/info?arg[]=x\" failed: (7) ", 0), 0u)
        << *gone.error;
    fs::remove_all(dir);
}

// What the AUR says of a base before it is built, from the stand-in's info
// answers: orphaned, flagged out of date, new, and the RPC down; and close
// names for a typo from its name searches.
TEST(RpcCurl, RiskWarningsAndCloseNamesFromTheStandIn) {
    char tmpl[] = "/tmp/velk-rpc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const Names bases = {"kept", "lonely", "stale", "fresh"};
    std::vector<std::string> args = {
        "--requests",       "3",           "--orphan",         "lonely",      "--out-of-date",
        "stale=1796083200", "--submitted", "fresh=1798675200", "--submitted", "kept=1262304000"};
    for (const auto& b : bases) {
        std::ofstream(dir / (b + ".SRCINFO"))
            << "pkgbase = " << b << "\n\tpkgver = 1\n\tpkgrel = 1\n\npkgname = " << b << "\n";
        args.push_back((dir / (b + ".SRCINFO")).string());
    }
    pid_t pid = -1;
    const std::string base = start(dir, args, pid);
    ASSERT_FALSE(base.empty());

    const long long now = 1798761600;  // 2027-01-01
    std::vector<cmd::rpc::Clone> clones;
    for (const auto& b : bases) clones.push_back({b, {b}});
    clones.back().packages.clear();  // asked by the base's name
    const std::string tree = base + "/cgit/aur.git/tree/?h=";
    EXPECT_EQ(cmd::advice::riskCheck(base, clones, now, sys::runSplit),
              "warning: lonely: no maintainer; read its files before it is built: " + tree +
                  "lonely\n"
                  "warning: stale: flagged out of date on 2026-12-01; read its files before it "
                  "is built: " +
                  tree +
                  "stale\n"
                  "warning: fresh: first submitted on 2026-12-31; read its files before it is "
                  "built: " +
                  tree + "fresh\n");

    // "lonly": the whole name finds nothing, its first half ("lon") finds
    // lonely.
    const auto similar = cmd::rpc::similarNames(base, "lonly", sys::runSplit);
    ASSERT_FALSE(similar.error) << *similar.error;
    EXPECT_EQ(cmd::advice::didYouMean(cmd::rpc::closeNames("lonly", similar.value)),
              "\n\ndid you mean this?\n\tlonely");

    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    // It has ended: the one warning that the AUR could not be asked.
    const std::string warning = cmd::advice::riskCheck(base, clones, now, sys::runSplit);
    const std::string expected =
        "warning: cannot ask the aur whether the packages have a "
        "maintainer, are flagged out of date or are new: curl \"" +
        base + "/rpc/v5/info?arg[]=kept&arg[]=lonely&arg[]=stale&arg[]=fresh\" failed: (7) ";
    EXPECT_EQ(warning.substr(0, expected.size()), expected) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    fs::remove_all(dir);
}

}  // namespace
