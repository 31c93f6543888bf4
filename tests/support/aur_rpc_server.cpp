// A stand-in for the AUR's RPC interface, for the tests: answers
// /rpc/v5/info and /rpc/v5/search/NAME?by=provides over plain HTTP on
// 127.0.0.1, from the .SRCINFO files it is given (one per package base).
//
//   aur_rpc_server --port-file FILE [--port N] [--requests N] [--seconds N]
//                  [--log FILE] [--raw FILE] [--slow silent|trickle] [--orphan BASE]
//                  [--out-of-date BASE=TIME] [--submitted BASE=TIME] SRCINFO...
//
// It serves one connection at a time, at most --requests of them (default
// 100), and ends by itself after --seconds (default 60) whatever happens.
// Once it listens, the port (ephemeral unless --port is given) is written to
// the port file, which appears whole. --log appends each request's target
// to FILE, one a line, so that a test can tell what was asked. --raw answers
// every request with FILE's bytes instead, for answers no AUR gives.
// --slow imitates a server that stalls: "silent" reads the request and
// answers nothing, "trickle" sends its answer one byte a second; either
// holds the connection until the client gives up (or --seconds is over).
// --orphan, --out-of-date and --submitted (each as often as needed) give the
// info answers of BASE's packages "Maintainer": null, "OutOfDate": TIME or
// "FirstSubmitted": TIME (Unix times); the others carry none of these.
//
// Only what velk relies on is imitated: the info answer's Name,
// PackageBase, Version, Depends, MakeDepends, CheckDepends and Provides
// (arrays left out when empty, as the AUR may), the search answer's Name,
// PackageBase and Version (by provides, or by name: the names that hold the
// word), and the error answer for another search field.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

struct Package {
    std::string name, base, version;
    std::map<std::string, std::vector<std::string>> lists;  // "Depends", ...
};

// The fields given to the info answers of a base's packages: "Maintainer"
// (null), "OutOfDate", "FirstSubmitted".
using Extra = std::map<std::string, Json>;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "aur_rpc_server: %s\n", why.c_str());
    std::exit(2);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The packages of one .SRCINFO: the pkgbase's values, and each package
// section's own where it sets them (an empty value clears a list).
std::vector<Package> readSrcinfo(const std::string& path) {
    static const std::map<std::string, std::string> kLists = {{"depends", "Depends"},
                                                              {"makedepends", "MakeDepends"},
                                                              {"checkdepends", "CheckDepends"},
                                                              {"provides", "Provides"}};
    std::istringstream in(slurp(path));
    std::string line, base, pkgver, pkgrel, epoch;
    std::map<std::string, std::vector<std::string>> baseLists;
    std::vector<Package> out;
    std::map<std::string, bool> touched;  // of the current package section
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        std::string key, value;
        if (eq == std::string::npos) {
            if (line.back() != '=') continue;
            key = line.substr(start, line.find_first_of(" =", start) - start);
        } else {
            key = line.substr(start, eq - start);
            value = line.substr(eq + 3);
        }
        if (key == "pkgbase") {
            base = value;
        } else if (key == "pkgname") {
            Package p;
            p.name = value;
            p.base = base;
            p.lists = baseLists;
            out.push_back(p);
            touched.clear();
        } else if (key == "pkgver") {
            pkgver = value;
        } else if (key == "pkgrel") {
            pkgrel = value;
        } else if (key == "epoch") {
            epoch = value;
        } else if (const auto l = kLists.find(key); l != kLists.end()) {
            auto& list = out.empty() ? baseLists[l->second] : out.back().lists[l->second];
            if (!out.empty() && !touched[key]) list.clear();
            if (!out.empty()) touched[key] = true;
            if (!value.empty()) list.push_back(value);
        }
    }
    const std::string version = (epoch.empty() ? "" : epoch + ":") + pkgver + "-" + pkgrel;
    for (auto& p : out) p.version = version;
    if (out.empty()) die(path + ": no pkgname");
    return out;
}

// %XX decoded; velk sends every other byte as it is.
std::string decoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The query's values of `key`, decoded.
std::vector<std::string> queryValues(const std::string& query, const std::string& key) {
    std::vector<std::string> out;
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && decoded(pair.substr(0, eq)) == key)
            out.push_back(decoded(pair.substr(eq + 1)));
    }
    return out;
}

// A provide's name: what comes before its version constraint.
std::string provideName(const std::string& provide) {
    return provide.substr(0, provide.find_first_of("<>="));
}

Json answer(const char* type, const Json& results) {
    Json j;
    j["version"] = 5;
    j["type"] = type;
    j["resultcount"] = results.size();
    j["results"] = results;
    return j;
}

// The status line's code and the body for `target`.
std::pair<int, std::string> respond(const std::string& target, const std::vector<Package>& all,
                                    const std::map<std::string, Extra>& extras) {
    const size_t q = target.find('?');
    const std::string path = target.substr(0, q);
    const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    Json results = Json::array();
    if (path == "/rpc/v5/info") {
        for (const auto& name : queryValues(query, "arg[]")) {
            for (const auto& p : all) {
                if (p.name != name) continue;
                Json r;
                r["Name"] = p.name;
                r["PackageBase"] = p.base;
                r["Version"] = p.version;
                for (const auto& [key, list] : p.lists)
                    if (!list.empty()) r[key] = list;
                if (const auto e = extras.find(p.base); e != extras.end())
                    for (const auto& [key, value] : e->second) r[key] = value;
                results.push_back(r);
            }
        }
        return {200, answer("multiinfo", results).dump()};
    }
    const std::string search = "/rpc/v5/search/";
    if (path.rfind(search, 0) == 0) {
        const auto by = queryValues(query, "by");
        if (by.size() != 1 || (by[0] != "provides" && by[0] != "name")) {
            Json e = answer("error", Json::array());
            e["error"] = "Incorrect by field specified.";
            return {200, e.dump()};
        }
        const std::string wanted = decoded(path.substr(search.size()));
        for (const auto& p : all) {
            if (by[0] == "name") {
                if (p.name.find(wanted) != std::string::npos)
                    results.push_back(
                        {{"Name", p.name}, {"PackageBase", p.base}, {"Version", p.version}});
                continue;
            }
            auto it = p.lists.find("Provides");
            if (it == p.lists.end()) continue;
            for (const auto& provide : it->second) {
                if (provideName(provide) != wanted) continue;
                results.push_back(
                    {{"Name", p.name}, {"PackageBase", p.base}, {"Version", p.version}});
                break;
            }
        }
        return {200, answer("search", results).dump()};
    }
    return {404, "not found\n"};
}

// Reads a request head from `fd` until its blank line, for at most a few
// seconds; the request target, or "" when none came.
std::string readTarget(int fd) {
    std::string head;
    const auto until = Clock::now() + std::chrono::seconds(5);
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0) return {};
        head.append(buf, static_cast<size_t>(got));
    }
    if (head.rfind("GET ", 0) != 0) return {};
    const size_t end = head.find(' ', 4);
    return end == std::string::npos ? "" : head.substr(4, end - 4);
}

// Waits until the client has closed its side of `fd`, or `deadline`.
void waitForClose(int fd, Clock::time_point deadline) {
    char buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
        if (read(fd, buf, sizeof buf) <= 0) return;
    }
}

// Writes `data` one byte a second until it is written, the client is gone
// or `deadline`.
void trickle(int fd, const std::string& data, Clock::time_point deadline) {
    for (const char c : data) {
        if (Clock::now() >= deadline || write(fd, &c, 1) != 1) return;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) > 0) {
            char buf[64];
            if (read(fd, buf, sizeof buf) <= 0) return;  // closed
        }
    }
}

void writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string portFile, logFile, raw, slow;
    int port = 0;
    long requests = 100, seconds = 60;
    std::vector<Package> all;
    std::map<std::string, Extra> extras;  // by base
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--port-file") {
            portFile = value();
        } else if (a == "--port") {
            port = std::stoi(value());
        } else if (a == "--requests") {
            requests = std::stol(value());
        } else if (a == "--seconds") {
            seconds = std::stol(value());
        } else if (a == "--log") {
            logFile = value();
        } else if (a == "--raw") {
            raw = slurp(value());
        } else if (a == "--slow") {
            slow = value();
            if (slow != "silent" && slow != "trickle") die("--slow is silent or trickle");
        } else if (a == "--orphan") {
            extras[value()]["Maintainer"] = nullptr;
        } else if (a == "--out-of-date" || a == "--submitted") {
            const std::string v = value();
            const size_t eq = v.find('=');
            if (eq == std::string::npos) die(a + " needs BASE=TIME");
            extras[v.substr(0, eq)][a == "--submitted" ? "FirstSubmitted" : "OutOfDate"] =
                std::stoll(v.substr(eq + 1));
        } else {
            for (auto& p : readSrcinfo(a)) all.push_back(std::move(p));
        }
    }
    if (portFile.empty()) die("--port-file is needed");
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        die(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
    {
        const std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << ntohs(addr.sin_port) << '\n';
        if (std::rename(tmp.c_str(), portFile.c_str()) != 0) die("cannot write " + portFile);
    }

    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (long served = 0; served < requests;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{listener, POLLIN, 0};
        if (left.count() <= 0) break;
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++served;
        const std::string target = readTarget(fd);
        if (!logFile.empty()) std::ofstream(logFile, std::ios::app) << target << '\n';
        auto [code, body] =
            raw.empty() || target.empty()
                ? (target.empty() ? std::make_pair(400, std::string("bad request\n"))
                                  : respond(target, all, extras))
                : std::make_pair(200, raw);
        const char* reason = code == 200 ? "OK" : code == 404 ? "Not Found" : "Bad Request";
        const std::string response =
            "HTTP/1.1 " + std::to_string(code) + " " + reason +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        if (slow == "silent") {
            waitForClose(fd, deadline);
        } else if (slow == "trickle") {
            trickle(fd, response, deadline);
        } else {
            writeAll(fd, response);
        }
        close(fd);
    }
    close(listener);
    return 0;
}
