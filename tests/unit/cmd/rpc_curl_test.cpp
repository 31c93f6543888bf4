// The RPC client with the real curl, against the test's own RPC stand-in on
// 127.0.0.1 (an ephemeral port): answers read, a failed request and an
// unreachable server in one line each. Skipped where the loopback network is
// down (some build services run the tests so).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cmd/rpc.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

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
    const std::string portFile = (dir / "port").string();
    std::vector<std::string> args = {VELK_AUR_RPC_SERVER,
                                     "--port-file",
                                     portFile,
                                     "--requests",
                                     "3",
                                     "--seconds",
                                     "60",
                                     (dir / "utils.SRCINFO").string(),
                                     (dir / "foo.SRCINFO").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    std::string port;
    for (int i = 0; i < 400 && port.empty(); ++i) {
        std::ifstream(portFile) >> port;
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_FALSE(port.empty());
    const std::string base = "http://127.0.0.1:" + port;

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

}  // namespace
