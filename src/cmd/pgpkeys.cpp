#include "cmd/pgpkeys.hpp"

#include <algorithm>
#include <set>

#include "base/quote.hpp"
#include "base/text.hpp"
#include "cmd/srcinfo.hpp"

namespace cmd::pgpkeys {

namespace {

// gpg's listing is some hundred bytes per key; a keyring's own keys may
// have many more user IDs and subkeys.
constexpr size_t kMaxListing = 1 << 20;
constexpr size_t kListingPerKey = 4096;

// How many bytes of keys go into one gpg command line, well within the
// kernel's limit on arguments.
constexpr size_t kMaxArgBytes = 1 << 20;

std::string normalized(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == ' ') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (out.size() > 2 && out[0] == '0' && out[1] == 'X') out.erase(0, 2);
    return out;
}

// A key ID or fingerprint that gpg reads as one.
bool askable(const std::string& n) {
    return n.size() >= 8 && n.size() <= 64 && n.size() % 8 == 0 &&
           std::all_of(n.begin(), n.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// The fingerprints of a --with-colons listing: field 10 of each "fpr" line.
std::vector<std::string> fingerprints(const std::string& listing) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (line.rfind("fpr:", 0) != 0) continue;
        size_t field = 0, pos = 0;
        for (; field < 9 && pos != std::string::npos; ++field) {
            pos = line.find(':', pos);
            if (pos != std::string::npos) ++pos;
        }
        if (pos == std::string::npos) continue;
        out.push_back(normalized(line.substr(pos, line.find(':', pos) - pos)));
    }
    return out;
}

// Lists `asked` (askable keys) with gpg, adding the fingerprints to
// `known`; the error, if gpg could not be run.
std::optional<std::string> list(const std::vector<std::string>& asked, const sys::SplitRunner& run,
                                std::vector<std::string>& known) {
    std::vector<std::string> args = {"--batch", "--with-colons", "--list-keys", "--"};
    args.insert(args.end(), asked.begin(), asked.end());
    const size_t limit = kMaxListing + asked.size() * kListingPerKey;
    const sys::Split s = run("gpg", args, limit);
    // Its status tells nothing (2 when one key is not there): only the
    // listing counts.
    if (s.outcome.kind != sys::Outcome::Kind::Exited)
        return "gpg --list-keys failed: " + s.outcome.text();
    if (s.outCut)
        return "gpg --list-keys: the listing is larger than " + std::to_string(limit) + " bytes";
    for (std::string& f : fingerprints(s.out)) known.push_back(std::move(f));
    return std::nullopt;
}

}  // namespace

Missing missingKeys(const std::vector<std::string>& keys, const sys::SplitRunner& run) {
    Missing m;
    std::vector<std::string> given;  // each once, as given
    std::set<std::string> seen;
    for (const auto& k : keys)
        if (seen.insert(k).second) given.push_back(k);

    std::vector<std::string> known, batch;
    std::set<std::string> asked;
    size_t bytes = 0;
    for (const auto& k : given) {
        const std::string n = normalized(k);
        if (!askable(n) || !asked.insert(n).second) continue;
        if (!batch.empty() && bytes + n.size() + 1 > kMaxArgBytes) {
            m.error = list(batch, run, known);
            if (m.error) return m;
            batch.clear();
            bytes = 0;
        }
        batch.push_back(n);
        bytes += n.size() + 1;
    }
    if (!batch.empty()) {
        m.error = list(batch, run, known);
        if (m.error) return m;
    }
    for (const auto& k : given) {
        const std::string want = normalized(k);
        const bool there =
            askable(want) && std::any_of(known.begin(), known.end(), [&](const std::string& f) {
                return f.size() >= want.size() &&
                       f.compare(f.size() - want.size(), want.size(), want) == 0;
            });
        if (!there) m.keys.push_back(k);
    }
    return m;
}

}  // namespace cmd::pgpkeys
