#include "cmd/pacman.hpp"

#include <signal.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "sys/interrupt.hpp"

namespace cmd::pacman {

namespace {

// The lines of `text`, without their line ends.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        all.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return all;
}

// Of `items`, those in `chosen` (or not in it), in the order of `items`.
std::vector<std::string> filter(const std::vector<std::string>& items,
                                const std::vector<std::string>& chosen, bool in) {
    const std::set<std::string_view> lookup(chosen.begin(), chosen.end());
    std::vector<std::string> kept;
    for (const std::string& item : items)
        if ((lookup.count(item) != 0) == in) kept.push_back(item);
    return kept;
}

// One pacman call: `options`, "--" and `items`, each one argument; in the C
// locale when its messages are to be read.
sys::Split ask(const Runner& run, std::vector<std::string> options,
               const std::vector<std::string>& items, bool readMessages) {
    options.push_back("--");
    options.insert(options.end(), items.begin(), items.end());
    // Not in velk's working directory: pacman tells of every target that
    // names a file there, and the clones are there.
    sys::Child child{.program = "pacman", .args = std::move(options), .dir = "/"};
    if (readMessages) child.envChanges = {"LC_ALL=C"};
    return run(child);
}

// "pacman -X failed: REASON", then pacman's own message.
std::string failure(const char* what, const sys::Split& s) {
    const std::string reason = s.outcome.ok() ? "its answer is too long" : s.outcome.text();
    return std::string("pacman ") + what + " failed: " + reason + '\n' + s.err;
}

bool exited(const sys::Split& s) {
    return s.outcome.kind == sys::Outcome::Kind::Exited;
}

// The items that pacman's standard error reports as "PREFIX ITEM SUFFIX"
// lines, each one of `items`; nullopt when it says anything else but
// warnings.
std::optional<std::vector<std::string>> onlyNotFound(const std::string& err,
                                                     const std::vector<std::string>& items,
                                                     std::string_view prefix,
                                                     std::string_view suffix) {
    const std::set<std::string_view> asked(items.begin(), items.end());
    std::set<std::string> seen;
    std::vector<std::string> found;
    for (const std::string& line : lines(err)) {
        const std::string_view l = line;
        if (l.empty() || l.starts_with("warning: ")) continue;
        if (!l.starts_with(prefix) || !l.ends_with(suffix) ||
            l.size() < prefix.size() + suffix.size())
            return std::nullopt;
        std::string item(l.substr(prefix.size(), l.size() - prefix.size() - suffix.size()));
        if (asked.count(item) == 0) return std::nullopt;
        if (seen.insert(item).second) found.push_back(std::move(item));
    }
    return found;
}

constexpr std::string_view kTargetNotFound = "error: target not found: ";

sys::Split askRepositories(const Runner& run, const std::vector<std::string>& deps) {
    return ask(run, {"-Sp", "--print-format", "%n", "--noconfirm"}, deps, true);
}

}  // namespace

sys::Child splitChild(const sys::Child& child, sys::Split& into) {
    sys::Child c = child;
    c.captured = nullptr;
    c.split = &into;
    c.splitLimit = kMaxAnswer;
    c.splitErrLimit = kMaxAnswer;
    return c;
}

void ended(sys::Outcome& o, sys::InterruptGuard& guard) {
    if (o.kind == sys::Outcome::Kind::Exited &&
        (o.code == 128 + SIGINT || o.code == 128 + SIGHUP)) {
        o.kind = sys::Outcome::Kind::Signaled;
        o.code -= 128;
        if (o.code == SIGINT) guard.childInterrupted(SIGINT);
    }
}

Runner systemRunner(sys::InterruptGuard& guard) {
    return [&guard](const sys::Child& child) {
        sys::Split s;
        s.outcome = sys::run(splitChild(child, s));
        ended(s.outcome, guard);
        return s;
    };
}

Reply<std::vector<std::string>> unsatisfied(const std::vector<std::string>& deps,
                                            const Runner& run) {
    Reply<std::vector<std::string>> r;
    if (deps.empty()) return r;
    const sys::Split s = ask(run, {"-T"}, deps, false);
    if (s.outcome.ok() || s.outcome.kind == sys::Outcome::Kind::NotFound) return r;
    // Status 127: pacman lists the unsatisfied ones as given, one a line.
    // Only those lines count; anything else is a message.
    if (exited(s) && s.outcome.code == 127 && !s.outCut) {
        r.value = filter(deps, lines(s.out), true);
        if (!r.value.empty()) return r;
    }
    r.error = failure("-T", s);
    return r;
}

Reply<std::vector<std::string>> notInRepositories(const std::vector<std::string>& deps,
                                                  const Runner& run) {
    Reply<std::vector<std::string>> r;
    std::vector<std::string> missing;
    std::vector<std::string> open = deps;  // not told yet
    std::optional<sys::Split> lastFailed;  // of a call of `open`, for another reason
    // The whole batch, and once more without what pacman did not find.
    for (int round = 0; round < 2 && !open.empty(); ++round) {
        sys::Split s = askRepositories(run, open);
        if (s.outcome.ok()) {
            open.clear();
            break;
        }
        if (!exited(s)) {
            r.error = failure("-Sp", s);
            return r;
        }
        const auto notFound = onlyNotFound(s.err, open, kTargetNotFound, "");
        if (!notFound || notFound->empty()) {
            lastFailed = std::move(s);
            break;
        }
        missing.insert(missing.end(), notFound->begin(), notFound->end());
        open = filter(open, *notFound, false);
    }
    // Whatever is still open failed in a batch: asked alone, each gets the
    // answer it would get by itself.
    for (const std::string& dep : open) {
        sys::Split s =
            open.size() == 1 && lastFailed ? std::move(*lastFailed) : askRepositories(run, {dep});
        if (s.outcome.ok()) continue;
        const auto notFound =
            exited(s) ? onlyNotFound(s.err, {dep}, kTargetNotFound, "") : std::nullopt;
        if (!notFound || notFound->empty()) {
            r.error = failure("-Sp", s);
            return r;
        }
        missing.push_back(dep);
    }
    r.value = filter(deps, missing, true);
    return r;
}

Reply<std::vector<std::string>> installedAsThemselves(const std::vector<std::string>& names,
                                                      const Runner& run) {
    Reply<std::vector<std::string>> r;
    if (names.empty()) return r;
    const sys::Split s = ask(run, {"-Qq"}, names, true);
    // Status 1 when some are not installed, each said on standard error.
    bool answered = exited(s) && !s.outCut && s.outcome.code == 0;
    if (exited(s) && !s.outCut && s.outcome.code == 1) {
        const auto notFound = onlyNotFound(s.err, names, "error: package '", "' was not found");
        answered = notFound && !notFound->empty();
    }
    if (!answered) {
        r.error = failure("-Qq", s);
        return r;
    }
    r.value = filter(names, lines(s.out), true);
    return r;
}

Reply<std::vector<std::string>> orphans(const Runner& run) {
    Reply<std::vector<std::string>> r;
    const sys::Split s =
        run(sys::Child{.program = "pacman", .args = {"-Qdtq"}, .envChanges = {"LC_ALL=C"}});
    const bool none = exited(s) && s.outcome.code == 1 && s.out.empty() && s.err.empty();
    if (none) return r;
    if (!exited(s) || s.outcome.code != 0 || s.outCut) {
        r.error = failure("-Qdtq", s);
        return r;
    }
    for (std::string& line : lines(s.out))
        if (!line.empty()) r.value.push_back(std::move(line));
    return r;
}

}  // namespace cmd::pacman
