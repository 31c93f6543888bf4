#include "cmd/advice.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "base/quote.hpp"
#include "cmd/srcinfo.hpp"

namespace cmd::advice {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Each of `items` as shown(), joined by `sep`.
std::string joinShown(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : sep) + srcinfo::shown(item);
    return out;
}

// "sudo pacman -Rns -- NAME...".
std::string removal(const std::vector<std::string>& names) {
    std::vector<std::string> words = {"sudo", "pacman", "-Rns", "--"};
    words.insert(words.end(), names.begin(), names.end());
    return base::shellCommand(words);
}

// An empty line, `title`, and each of `lines` after a tab.
std::string block(const char* title, const std::vector<std::string>& lines) {
    if (lines.empty()) return {};
    std::string out = std::string("\n\n") + title;
    for (const auto& line : lines) out += "\n\t" + line;
    return out;
}

}  // namespace

std::string utcDate(long long time) {
    const time_t t = static_cast<time_t>(time);
    struct tm tm {};
    if (gmtime_r(&t, &tm) == nullptr) return "(an unknown date)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string riskWarnings(const std::string& baseUrl, const std::vector<std::string>& bases,
                         const std::vector<rpc::Package>& records, long long now) {
    std::string out;
    std::vector<std::string> done;
    for (const auto& base : bases) {
        if (contains(done, base)) continue;
        done.push_back(base);
        const auto r = std::find_if(records.begin(), records.end(),
                                    [&](const rpc::Package& p) { return p.base == base; });
        if (r == records.end()) continue;
        std::vector<std::string> why;
        if (r->orphaned) why.push_back("no maintainer");
        if (r->outOfDate) why.push_back("flagged out of date on " + utcDate(*r->outOfDate));
        if (r->firstSubmitted && *r->firstSubmitted > now - kNewFor)
            why.push_back("first submitted on " + utcDate(*r->firstSubmitted));
        if (why.empty()) continue;
        std::string reasons;
        for (const auto& w : why) reasons += (reasons.empty() ? "" : ", ") + w;
        out +=
            "warning: " + srcinfo::shown(base) + ": " + reasons +
            "; read its files before it is built: " + srcinfo::shown(rpc::filesUrl(baseUrl, base)) +
            '\n';
    }
    return out;
}

std::string riskUnknown(const std::string& error) {
    return "warning: cannot ask the aur whether the packages have a maintainer, are flagged out "
           "of date or are new: " +
           error + '\n';
}

std::string riskCheck(const std::string& baseUrl, const std::vector<rpc::Clone>& clones,
                      long long now, const sys::SplitRunner& run) {
    std::vector<std::string> bases, names;
    for (const auto& c : clones) {
        bases.push_back(c.base);
        names.push_back(c.packages.empty() ? c.base : c.packages.front());
    }
    const auto info = rpc::info(baseUrl, names, run);
    if (info.error) return riskUnknown(*info.error);
    return riskWarnings(baseUrl, bases, info.value, now);
}

std::string didYouMean(const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (const auto& n : names) shown.push_back(srcinfo::shown(n));
    return block("did you mean this?", shown);
}

std::vector<std::string> newOrphans(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after) {
    std::vector<std::string> fresh;
    for (const auto& name : after)
        if (!contains(before, name) && !contains(fresh, name)) fresh.push_back(name);
    return fresh;
}

std::string orphansLine(const std::vector<std::string>& before,
                        const std::vector<std::string>& after) {
    const auto fresh = newOrphans(before, after);
    if (fresh.empty()) return {};
    const bool one = fresh.size() == 1;
    return std::string(one ? "new orphan: " : "new orphans: ") + joinShown(fresh, " ") +
           (one ? "; to remove it: " : "; to remove them: ") + removal(fresh) + '\n';
}

std::string keptClone(const std::string& clone, const std::string& problem) {
    return "warning: kept the clone " + srcinfo::shown(clone) + ": " + problem +
           "; move what you need out of it, then remove it before the next install: " +
           base::shellCommand({"rm", "-rf", "--", clone}) + '\n';
}

std::string providerChoice(const std::vector<std::string>& providers) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < providers.size() && i < kMaxChoices; ++i)
        lines.push_back(base::shellCommand({"velk", "install", providers[i]}));
    if (providers.size() > kMaxChoices)
        lines.push_back("(and " + std::to_string(providers.size() - kMaxChoices) + " more)");
    return block("install one of them first:", lines);
}

std::string sudoNeedsTerminal(const std::vector<std::string>& command) {
    return "error: sudo cannot ask for a password without a terminal; run this on a terminal: " +
           base::shellCommand(command) + '\n';
}

std::string installedBeforeFailure(const std::vector<std::string>& installed) {
    if (installed.empty()) return {};
    return "warning: installed before the failure: " + joinShown(installed, " ") +
           (installed.size() == 1 ? "; to remove it: " : "; to remove them: ") +
           removal(installed) + '\n';
}

}  // namespace cmd::advice
