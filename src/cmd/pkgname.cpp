#include "cmd/pkgname.hpp"

#include <algorithm>

#include "sys/fs.hpp"

namespace cmd {

namespace {

// The name becomes a directory in the working directory, so it must be one
// path component: not empty (makepkg would run in velk's own directory),
// not "." or "..", and without "/".
bool singleComponent(const std::string& name) {
    // std::find rather than string::find: under LTO, gcc 12 takes the
    // latter's memchr for a read past any object (a false -Wstringop-overread).
    return !name.empty() && name != "." && name != ".." &&
           std::find(name.begin(), name.end(), '/') == name.end();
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

std::optional<std::string> aurNameProblem(const std::string& name) {
    if (name.empty()) return "it is empty";
    if (name[0] == '-' || name[0] == '.') return "it starts with \"-\" or \".\"";
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '.' ||
                        c == '_' || c == '+' || c == '-';
        if (!ok) return "the aur's names hold only a-z, 0-9 and @._+-";
    }
    return std::nullopt;
}

std::optional<std::string> cloneBlocked(const std::string& name) {
    switch (sys::whatExists(name)) {
        case sys::Existing::EmptyDirectory:
            return "it is an empty directory";
        case sys::Existing::Link:
            return "it is a symbolic link";
        case sys::Existing::Nothing:
        case sys::Existing::Other:
            break;
    }
    return std::nullopt;
}

}  // namespace cmd
