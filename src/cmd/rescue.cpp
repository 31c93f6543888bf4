#include "cmd/rescue.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/os_texts.hpp"
#include "base/quote.hpp"

namespace cmd::rescue {

namespace {

// The absolute path of `path` with every link resolved; "" when it cannot
// be told.
std::string resolved(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> p(realpath(path.c_str(), nullptr),
                                                        &std::free);
    return p ? std::string(p.get()) : std::string();
}

bool within(const std::string& dir, const std::string& top) {
    return !top.empty() && dir.compare(0, top.size(), top) == 0 &&
           (dir.size() == top.size() || dir[top.size()] == '/' || top == "/");
}

// Moves `from` to the working directory as `name` without replacing
// anything; the problem, or "". Once the link is made the file is here,
// whatever becomes of the clone's name for it.
std::string moveHere(const std::string& from, const std::string& name) {
    const std::string to = "./" + name;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return {};
    }
    int err = errno;
    // A taken name is final. Another failure of link(), such as a file system without hard links,
    // earns a try with the rename, whose own errno then gives the reason.
    if (err != EEXIST) {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        err = errno;
    }
    if (err == EEXIST) return base::quote(name) + ": the working directory has a file of that name";
    return base::quote(name) + ": " + base::errnoText(err);
}

}  // namespace

std::vector<std::string> packageFiles(const std::string& clone, std::string_view packagelist) {
    std::vector<std::string> out;
    while (!packagelist.empty()) {
        const size_t nl = packagelist.find('\n');
        std::string_view line = packagelist.substr(0, nl);
        packagelist.remove_prefix(nl == std::string_view::npos ? packagelist.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.substr(0, 4) == "==> ") continue;
        out.push_back(line.front() == '/' ? std::string(line) : clone + "/" + std::string(line));
    }
    return out;
}

Rescued rescueBuilt(const std::string& clone, const std::vector<std::string>& files) {
    Rescued r;
    const std::string top = resolved(clone);
    for (const auto& file : files) {
        const bool absolute = !file.empty() && file[0] == '/';
        const std::string path =
            absolute || file.find('/') != std::string::npos ? file : "./" + file;
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1);
        struct stat st {};
        if (name.empty() || lstat(path.c_str(), &st) != 0) continue;
        const std::string dir = resolved(slash == 0 ? "/" : path.substr(0, slash));
        if (!within(dir, top)) {
            // Named as given unless that path leads through the clone,
            // which is about to go.
            const bool asGiven = absolute && !within(path.substr(0, slash), top);
            r.elsewhere.push_back(asGiven || dir.empty() ? file : dir + "/" + name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            r.problems.push_back(base::quote(name) + ": not a regular file");
            continue;
        }
        std::string problem = moveHere(path, name);
        if (!problem.empty()) {
            r.problems.push_back(std::move(problem));
            continue;
        }
        r.moved.push_back(name);
        const std::string sig = path + ".sig";
        if (lstat(sig.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            problem = moveHere(sig, name + ".sig");
            if (problem.empty()) {
                r.moved.push_back(name + ".sig");
            } else {
                r.problems.push_back(std::move(problem));
            }
        }
    }
    return r;
}

std::string installCommand(const std::vector<std::string>& files, bool asDependency) {
    std::vector<std::string> words = {"sudo", "pacman", "-U"};
    if (asDependency) words.emplace_back("--asdeps");
    return base::shellCommand(words, files);
}

}  // namespace cmd::rescue
