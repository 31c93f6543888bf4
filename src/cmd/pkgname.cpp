#include "cmd/pkgname.hpp"

#include <unistd.h>

#include <cerrno>

namespace cmd {

namespace {

// The name becomes a directory in the working directory, so it must be one
// path component: not empty (makepkg would run in velk's own directory),
// not "." or "..", and without "/".
bool singleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// git names the clone after the URL's last component, but not always as
// given: it drops a ".git" suffix, takes only what follows a ":", and tidies
// whitespace and control characters. For such a name velk would build in,
// and remove, a directory that git did not create (".git" in a work tree!),
// so those are refused too. Real package names never look like that.
bool clonesUnderItsOwnName(const std::string& name) {
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".git") == 0) return false;
    for (unsigned char c : name) {
        if (c == ':' || c <= ' ' || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> packageNameProblem(const std::string& name) {
    if (!singleComponent(name)) return "must be a single path component";
    if (!clonesUnderItsOwnName(name)) return "git would clone it into a directory of another name";
    return std::nullopt;
}

std::string absoluteInCwd(const std::string& name) {
    std::string buf(256, '\0');
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(buf.find('\0'));
    return (buf == "/" ? buf : buf + "/") + name;
}

}  // namespace cmd
