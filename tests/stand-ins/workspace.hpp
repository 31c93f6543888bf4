// A throw-away directory for tests of velk's package actions: stand-ins for
// git, makepkg, sudo and curl (the `tool` script of tests/stand-ins) in bin/, their
// logs in logs/, and work/ as the working directory. Also runs a piece of
// velk in a forked child with chosen streams, environment, user and process
// group, so that signals, chdir and environment changes stay in the child.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// The build names the directory of the stand-in scripts: a path taken from
// __FILE__ would break under -ffile-prefix-map, as distributions build.
#ifndef VELK_STANDINS_DIR
#error "VELK_STANDINS_DIR must name tests/stand-ins"
#endif

namespace standins {

namespace fs = std::filesystem;

/// The unprivileged user that tests drop to when they run as root.
constexpr uid_t kNobody = 65534;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

/// Gives u+rwx back to every directory below `p`, so that a tree a test
/// left unreadable can be deleted by a user without privileges too.
inline void makeRemovable(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(p, ec))) return;
    chmod(p.c_str(), 0755);
    for (auto& e : fs::directory_iterator(p, ec)) makeRemovable(e.path());
}

/// lchown that throws when it fails, so that a test never goes on with a
/// tree owned by someone other than it believes.
inline void changeOwner(const fs::path& p, uid_t uid, gid_t gid) {
    if (lchown(p.c_str(), uid, gid) != 0)
        throw std::system_error(errno, std::generic_category(), "lchown " + p.string());
}

inline const std::vector<std::string> kAllTools{"git", "makepkg", "sudo", "curl"};
inline const std::vector<std::string> kNoTools{};

struct Workspace {
    fs::path root, bin, logs, work;

    explicit Workspace(const std::vector<std::string>& tools = kAllTools) {
        std::string tmpl = (fs::temp_directory_path() / "velk-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root = tmpl;
        bin = root / "bin";
        logs = root / "logs";
        work = root / "work";
        for (auto& d : {bin, logs, work}) fs::create_directory(d);
        chmod(root.c_str(), 0755);
        chmod(logs.c_str(), 0777);
        const std::string script = readFile(fs::path(VELK_STANDINS_DIR) / "tool");
        if (script.empty()) throw std::runtime_error("stand-in script not found");
        for (auto& t : tools) {
            writeFile(bin / t, script);
            chmod((bin / t).c_str(), 0755);
        }
    }
    ~Workspace() {
        makeRemovable(root);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    /// What the stand-in `tool` logged, or "" when it never ran.
    std::string log(const std::string& tool) const { return readFile(logs / tool); }

    /// Hands work/ and everything in it to `uid`.
    void giveWorkTo(uid_t uid) const {
        for (auto& e : fs::recursive_directory_iterator(work)) changeOwner(e.path(), uid, uid);
        changeOwner(work, uid, uid);
    }

    /// The environment for velk: only the stand-ins on PATH, their log
    /// directory, and `extra` (e.g. STANDIN_GIT_DO).
    std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
        extra.emplace("PATH", bin.string());
        extra.emplace("STANDIN_LOG", logs.string());
        extra.emplace("HOME", root.string());
        extra.emplace("LANG", "C");
        return extra;
    }
};

/// Whether this process may drop to kNobody (it runs as root).
inline bool canDropPrivileges() {
    return geteuid() == 0;
}

struct Result {
    std::string out, err;
    int status = -1;  ///< exit status, or -1 when ended by a signal
    int signal = 0;   ///< the ending signal, or 0
    bool core = false;
};

struct ChildOptions {
    std::map<std::string, std::string> env;  ///< exactly these variables
    std::string cwd;                         ///< working directory
    std::string input;                       ///< standard input's content; empty: the null device
    bool combined = false;                   ///< standard error goes where standard output goes
    bool asNobody = false;                   ///< drop to kNobody (only when running as root)
    bool ownGroup = false;                   ///< a process group of its own, for group signals
    bool ignoreInterrupt = false;            ///< start with SIGINT ignored, as under nohup
};

/// A child that runs the system's own tools in `ws`'s work/ directory.
inline ChildOptions systemToolsIn(const Workspace& ws) {
    ChildOptions o;
    o.env = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
    o.cwd = ws.work.string();
    return o;
}

/// Runs `body` in a forked child whose standard streams are files, as
/// velk's would be, and collects what it wrote and how it ended. `body`
/// writes through std::cout and std::cerr; the child exits with status 0
/// after it returns.
inline Result runInChild(const fs::path& scratch, const ChildOptions& o,
                         const std::function<void()>& body) {
    const fs::path outFile = scratch / "child.out", errFile = scratch / "child.err",
                   inFile = scratch / "child.in";
    writeFile(inFile, o.input);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (o.ownGroup) setpgid(0, 0);
        // Whatever the test runner was started with, the child starts from
        // default interrupt dispositions unless asked otherwise.
        signal(SIGINT, o.ignoreInterrupt ? SIG_IGN : SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        int in = open(o.input.empty() ? "/dev/null" : inFile.c_str(), O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = o.combined ? out : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Nothing of the test's own reaches the code under test.
        for (int fd : {in, out, err})
            if (fd > 2) close(fd);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(121);
        clearenv();
        for (auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
        if (o.asNobody && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(122);
        }
        body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(0);
    }
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    Result r;
    r.out = readFile(outFile);
    r.err = o.combined ? "" : readFile(errFile);
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) {
        r.signal = WTERMSIG(ws);
        r.core = WCOREDUMP(ws);
    }
    return r;
}

}  // namespace standins
