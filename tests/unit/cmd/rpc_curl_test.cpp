// The RPC client with the real curl, against the test's own RPC stand-in on
// 127.0.0.1 (an ephemeral port): answers read, a failed request, an
// unreachable or stalled server in one line each; credentials in the URL
// and the user's curl configuration change nothing of that. git, given the
// clone environment, gives up a server that never answers the same way.
// Skipped where the loopback network is down (some build services run the
// tests so).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "cmd/advice.hpp"
#include "cmd/rpc.hpp"
#include "cmd/stall.hpp"
#include "sys/process.hpp"

// Declared outside the unnamed namespace, since inside it would name a different variable from the
// C library's.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Why a connection to 127.0.0.1 cannot be made here, or "" where it can: a
// listening socket on an ephemeral port, and a connection to it, which the
// kernel completes at once where loopback is up.
std::string loopbackProblem() {
    const auto fail = [](const char* step) {
        return std::string(step) + ": " + std::strerror(errno);
    };
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::string problem;
    const auto raw = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener, raw, length) != 0) {
        problem = fail("bind 127.0.0.1");
    } else if (listen(listener, 1) != 0 || getsockname(listener, raw, &length) != 0) {
        problem = fail("listen on 127.0.0.1");
    } else {
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (client < 0) {
            problem = fail("socket");
        } else {
            if (connect(client, raw, length) != 0 && errno != EINPROGRESS) {
                problem = fail("connect to 127.0.0.1");
            } else {
                pollfd ready{client, POLLOUT, 0};
                int error = 0;
                socklen_t size = sizeof error;
                if (poll(&ready, 1, 1000) != 1) {
                    problem = "connect to 127.0.0.1: no answer within a second";
                } else if (getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error) {
                    errno = error;
                    problem = fail("connect to 127.0.0.1");
                }
            }
            close(client);
        }
    }
    close(listener);
    return problem;
}
// The RPC stand-in, started with `args` (and a port file of its own) in a
// directory of the test's own; it ends by itself after --seconds.
class Server {
public:
    explicit Server(std::vector<std::string> args) {
        char tmpl[] = "/tmp/velk-rpc-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        const std::string portFile = (dir / "port").string();
        args.insert(args.begin(), {VELK_AUR_RPC_SERVER, "--port-file", portFile});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
        std::string port;
        for (int i = 0; i < 400 && port.empty(); ++i) {
            std::ifstream(portFile) >> port;
            if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!port.empty()) base = "http://127.0.0.1:" + port;
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait();
        }
        fs::remove_all(dir);
    }
    // How the server ended.
    int wait() {
        int ws = 0;
        if (pid_ > 0 && waitpid(pid_, &ws, 0) == pid_) pid_ = -1;
        return ws;
    }
    fs::path dir;
    std::string base;  ///< empty when it did not start

private:
    pid_t pid_ = -1;
};

TEST(RpcCurl, AsksTheStandInThroughCurl) {
    if (const std::string problem = loopbackProblem(); !problem.empty())
        GTEST_SKIP() << "needs the loopback network, which is down here (" << problem << ")";
    char tmpl[] = "/tmp/velk-rpc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "utils.SRCINFO") << "pkgbase = nvidia-470xx-utils\n\tpkgver = 470\n"
                                            "\tpkgrel = 3\n\tepoch = 1\n\n"
                                            "pkgname = nvidia-470xx-utils\n\n"
                                            "pkgname = nvidia-470xx-dkms\n\tdepends = dkms\n";
    std::ofstream(dir / "foo.SRCINFO") << "pkgbase = libfoo-git\n\tpkgver = r1\n\tpkgrel = 1\n"
                                          "\tprovides = libfoo.so=1-64\n\npkgname = libfoo-git\n";
    Server server({"--requests", "5", "--seconds", "60", (dir / "utils.SRCINFO").string(),
                   (dir / "foo.SRCINFO").string()});
    ASSERT_FALSE(server.base.empty());
    const std::string base = server.base;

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
    // Credentials in the URL go to the server, never into an error.
    const std::string secret = "http://velk:s3cret@" + base.substr(7);
    const auto denied = cmd::rpc::info(secret, {"x", "@"}, sys::runSplit);
    ASSERT_FALSE(denied.error);
    const auto withSecret = cmd::rpc::fetch(secret + "/nowhere", sys::runSplit);
    EXPECT_EQ(withSecret.error, missing.error);
    EXPECT_EQ(server.wait(), 0);

    // It has ended: nothing listens there now.
    const auto gone = cmd::rpc::info(secret, {"x"}, sys::runSplit);
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->rfind("curl \"" + base + "/rpc/v5/info?arg[]=x\" failed: (7) ", 0), 0u)
        << *gone.error;
    EXPECT_EQ(gone.error->find("s3cret"), std::string::npos);
    fs::remove_all(dir);
}

// A server that answers nothing, or a byte a second, is given up after the
// stall time (lowered here to 2 s), with an error that names the request.
TEST(RpcCurl, GivesUpAStalledServer) {
    if (const std::string problem = loopbackProblem(); !problem.empty())
        GTEST_SKIP() << "needs the loopback network, which is down here (" << problem << ")";
    for (const char* mode : {"silent", "trickle"}) {
        SCOPED_TRACE(mode);
        Server server({"--slow", mode, "--seconds", "60"});
        ASSERT_FALSE(server.base.empty());
        const std::string url = server.base + "/rpc/v5/info?arg[]=x";
        const auto started = std::chrono::steady_clock::now();
        const auto r = cmd::rpc::fetch(url, sys::runSplit, 2);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->rfind("curl \"" + url +
                                     "\" failed: (28) Operation too slow. Less than 1024 "
                                     "bytes/sec transferred the last 2 seconds",
                                 0),
                  0u)
            << *r.error;
        EXPECT_LT(took, std::chrono::seconds(20));
    }
}

// Sets an environment variable for the scope, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The user's curl configuration changes nothing of what velk reads.
TEST(RpcCurl, IgnoresTheUsersCurlrc) {
    if (const std::string problem = loopbackProblem(); !problem.empty())
        GTEST_SKIP() << "needs the loopback network, which is down here (" << problem << ")";
    char tmpl[] = "/tmp/velk-curlrc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path home = tmpl;
    const std::string rc = "output = \"" + (home / "taken").string() +
                           "\"\nwrite-out = \"EXTRA\"\nlocation\ninclude\n";
    std::ofstream(home / ".curlrc") << rc;
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "curlrc") << rc;
    const std::string answer = R"({"version":5,"type":"multiinfo","resultcount":0,"results":[]})";
    std::ofstream(home / "answer") << answer;
    Server server({"--raw", (home / "answer").string(), "--seconds", "60"});
    ASSERT_FALSE(server.base.empty());
    {
        const ScopedEnv h("HOME", home.string());
        const ScopedEnv c("CURL_HOME", home.string());
        const ScopedEnv x("XDG_CONFIG_HOME", (home / "config").string());
        const auto r = cmd::rpc::fetch(server.base + "/rpc/v5/info?arg[]=x", sys::runSplit);
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(r.value, answer);
    }
    EXPECT_FALSE(fs::exists(home / "taken"));
    fs::remove_all(home);
}

// One of eight clones whose server never answers ends, with git's error
// naming it, after the stall time (2 s here); the others are done.
TEST(Stall, GitGivesUpACloneWhoseServerNeverAnswers) {
    if (const std::string problem = loopbackProblem(); !problem.empty())
        GTEST_SKIP() << "needs the loopback network, which is down here (" << problem << ")";
    char tmpl[] = "/tmp/velk-stall-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string repo = (dir / "repo").string();
    std::string out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init", "-q", repo},
          std::vector<std::string>{"-C", repo, "-c", "user.name=t", "-c", "user.email=t@t",
                                   "commit", "-q", "--allow-empty", "-m", "x"}})
        ASSERT_TRUE(sys::run({.program = "git", .args = args, .captured = &out}).ok()) << out;
    Server server({"--slow", "silent", "--seconds", "60"});
    ASSERT_FALSE(server.base.empty());
    const std::string stalled = server.base + "/x";

    std::vector<std::string> captured(8);
    std::vector<sys::Child> clones;
    for (size_t i = 0; i < captured.size(); ++i) {
        const std::string from = i == 5 ? stalled : "file://" + repo;
        clones.push_back({.program = "git",
                          .args = {"clone", from, (dir / ("c" + std::to_string(i))).string()},
                          .envChanges = cmd::stall::gitEnvironment(2),
                          .captured = &captured[i]});
    }
    const auto started = std::chrono::steady_clock::now();
    const auto ended = sys::runAll(clones, sys::kMaxJobs, sys::OnFailure::RunTheRest);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    for (size_t i = 0; i < ended.size(); ++i) {
        if (i == 5) continue;
        EXPECT_TRUE(ended[i].ok()) << i << ": " << captured[i];
    }
    EXPECT_EQ(ended[5].text(), "exit status 128");
    EXPECT_NE(captured[5].find("fatal: unable to access '" + stalled +
                               "/': Operation too slow. Less than 1024 bytes/sec transferred "
                               "the last 2 seconds"),
              std::string::npos)
        << captured[5];
    fs::remove_all(dir);
}

// What the AUR says of a base before it is built, from the stand-in's info
// answers: orphaned, flagged out of date, new, and the RPC down; and close
// names for a typo from its name searches.
TEST(RpcCurl, RiskWarningsAndCloseNamesFromTheStandIn) {
    if (const std::string problem = loopbackProblem(); !problem.empty())
        GTEST_SKIP() << "needs the loopback network, which is down here (" << problem << ")";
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
    args.insert(args.end(), {"--seconds", "60"});
    Server server(args);
    ASSERT_FALSE(server.base.empty());
    const std::string base = server.base;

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

    EXPECT_EQ(server.wait(), 0);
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
