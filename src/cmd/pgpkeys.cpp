#include "cmd/pgpkeys.hpp"

#include <algorithm>

namespace cmd::pgpkeys {

namespace {

// gpg's listing of a few keys is some hundred bytes per key.
constexpr size_t kMaxListing = 1 << 20;

std::string normalized(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == ' ') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (out.size() > 2 && out[0] == '0' && out[1] == 'X') out.erase(0, 2);
    return out;
}

// A key ID or a fingerprint, as normalized(): 8, 16, 32 or 40 hex digits.
bool keyLike(const std::string& key) {
    const size_t n = key.size();
    return (n == 8 || n == 16 || n == 32 || n == 40) &&
           std::all_of(key.begin(), key.end(),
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

}  // namespace

Missing missingKeys(const std::vector<std::string>& keys, const sys::SplitRunner& run) {
    Missing m;
    std::vector<std::string> asked;
    for (const auto& k : keys)
        if (std::find(asked.begin(), asked.end(), k) == asked.end()) asked.push_back(k);
    if (asked.empty()) return m;

    // One gpg for them all. A key gpg cannot parse would make it list none
    // of the others, so only key IDs and fingerprints (8, 16, 32 or 40 hex
    // digits) are asked; anything else matches no fingerprint anyway. gpg's
    // status tells nothing (0 when one of several keys is there, 2 when
    // none is): only the listing counts.
    std::vector<std::string> args = {"--batch", "--with-colons", "--list-keys", "--"};
    for (const auto& k : asked)
        if (const std::string n = normalized(k); keyLike(n)) args.push_back(n);
    std::vector<std::string> known;
    if (args.size() > 4) {
        const sys::Split s = run("gpg", args, kMaxListing);
        if (s.outcome.kind != sys::Outcome::Kind::Exited) {
            m.error = "gpg --list-keys failed: " + s.outcome.text();
            return m;
        }
        known = fingerprints(s.out);
    }
    for (const auto& k : asked) {
        const std::string want = normalized(k);
        const bool there =
            keyLike(want) && std::any_of(known.begin(), known.end(), [&](const std::string& f) {
                return f.size() >= want.size() &&
                       f.compare(f.size() - want.size(), want.size(), want) == 0;
            });
        if (!there) m.keys.push_back(k);
    }
    return m;
}

}  // namespace cmd::pgpkeys
