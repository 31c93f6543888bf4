/*
 * Turns a package listing into paths and carries the built files out of a clone. The paths from
 * packageFiles() go to rescueBuilt(), which sorts them by where they lie and has moveHere() do the
 * move. Targets are relative to the process's working directory, so that must be the intended
 * destination at the time of the call.
 */
#include "cmd/rescue.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_texts.hpp"
#include "base/quote.hpp"

namespace cmd::rescue {

namespace {

// Device and inode together identify a directory, so a relative clone name still matches the
// absolute path in the listing.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

std::vector<std::string> packageFiles(std::string_view packagelist) {
    std::vector<std::string> out;
    while (!packagelist.empty()) {
        const size_t nl = packagelist.find('\n');
        std::string_view line = packagelist.substr(0, nl);
        // Without a newline, nl + 1 would wrap to 0, nothing would be removed and the loop would
        // not end.
        packagelist.remove_prefix(nl == std::string_view::npos ? packagelist.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) out.emplace_back(line);
    }
    return out;
}

Rescued rescueBuilt(const std::string& clone, const std::vector<std::string>& files) {
    Rescued r;
    struct stat cloneSt {};
    const bool haveClone = stat(clone.c_str(), &cloneSt) == 0 && S_ISDIR(cloneSt.st_mode);
    for (const auto& file : files) {
        const size_t slash = file.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        struct stat st {
        }, dirSt{};
        // lstat() looks at a symbolic link itself, so a dangling one is still sorted below and not
        // skipped as unbuilt.
        if (name.empty() || lstat(file.c_str(), &st) != 0) continue;
        if (!haveClone || stat(dir.c_str(), &dirSt) != 0 || !sameFile(dirSt, cloneSt)) {
            r.elsewhere.push_back(file);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            r.problems.push_back(base::quote(name) + ": not a regular file");
            continue;
        }
        std::string problem = moveHere(file, name);
        if (!problem.empty()) {
            r.problems.push_back(std::move(problem));
            continue;
        }
        r.moved.push_back(name);
        // The signature follows once its package has moved. If it cannot, the package stays in
        // moved and the signature becomes a problem.
        const std::string sig = file + ".sig";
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

}  // namespace cmd::rescue
