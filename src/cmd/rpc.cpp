#include "cmd/rpc.hpp"

// No stream I/O of the library: velk reads answers from strings only, and
// keeps iostreams out of the binary.
#define JSON_NO_IO
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "base/quote.hpp"
#include "base/text.hpp"
#include "cli/suggest.hpp"
#include "cmd/pkgname.hpp"

namespace cmd::rpc {

namespace {

using Json = nlohmann::json;

// An answer is an object of arrays of objects of arrays: anything deeper is
// not one, and is refused before a tree of it is built.
constexpr size_t kMaxDepth = 16;

// A first pass over the text that checks it is JSON no deeper than
// kMaxDepth, and says where it is not.
class Checker : public nlohmann::json_sax<Json> {
public:
    // Set by the callback that stops the parse by returning false, so read() can say why.
    std::string problem;

    // Values and keys do not matter in this pass: true tells the parser to go on, and nothing is
    // stored.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        problem = "not valid JSON at byte " + std::to_string(position);
        return false;
    }

private:
    bool enter() {
        // Counts the containers open at once: sixteen nested arrays pass, the seventeenth stops
        // the parse.
        if (++depth_ <= kMaxDepth) return true;
        problem = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    bool leave() {
        --depth_;
        return true;
    }
    size_t depth_ = 0;
};

std::string malformed(const std::string& why) {
    return "malformed answer: " + why;
}

// The answer's "results" once it is known to be an answer of `type`;
// nullptr with `error` set otherwise.
const Json* results(const Json& doc, const char* type, std::string& error) {
    // The checks go from the outside in, and an "error" answer is recognized before the type is
    // compared, so that the AUR's own reason is shown and not a type mismatch.
    if (!doc.is_object()) {
        error = malformed("not a JSON object");
        return nullptr;
    }
    const auto t = doc.find("type");
    if (t == doc.end() || !t->is_string()) {
        error = malformed("no \"type\"");
        return nullptr;
    }
    const auto& got = t->get_ref<const std::string&>();
    if (got == "error") {
        const auto e = doc.find("error");
        error = "the aur answered with an error: " +
                (e != doc.end() && e->is_string() ? base::quote(e->get_ref<const std::string&>())
                                                  : std::string("(no reason given)"));
        return nullptr;
    }
    if (got != type) {
        error = malformed("answer of type " + base::quote(got) + ", not " + base::quote(type));
        return nullptr;
    }
    const auto r = doc.find("results");
    if (r == doc.end() || !r->is_array()) {
        error = malformed("no \"results\" array");
        return nullptr;
    }
    // Points into `doc`, so the caller must keep the document alive while it uses the results.
    return &*r;
}

// Reads the fields of one result; the first problem found, or "".
class Fields {
public:
    // Keeps a reference to the item, which must outlive this object. The index counts from 0 but
    // messages count from 1, so index 0 is reported as "result 1".
    Fields(const Json& item, size_t index) : item_(item), index_(index) {
        if (!item.is_object()) problem = at("not an object");
    }
    std::string problem;

    std::string text(const char* key) {
        // The first problem sticks: later reads return empty values without looking. A caller can
        // therefore read its fields in a row and check `problem` once at the end.
        if (!problem.empty()) return {};
        const auto f = item_.find(key);
        if (f == item_.end() || !f->is_string()) {
            problem = at(base::quote(key) + " is missing or not a string");
            return {};
        }
        return f->get<std::string>();
    }
    std::string name(const char* key) {
        std::string n = text(key);
        if (!problem.empty()) return {};
        // A name from an answer later names a clone's directory, so it has to pass the same check
        // as a typed one. A refused name is still returned, but read() drops the result because
        // `problem` is set.
        if (auto why = packageNameProblem(n))
            problem =
                at(base::quote(key) + " " + base::quote(n) + " is not a package name: " + *why);
        return n;
    }
    std::vector<std::string> list(const char* key) {
        std::vector<std::string> out;
        if (!problem.empty()) return out;
        const auto f = item_.find(key);
        // A missing or null list means an empty one, whereas text() treats a missing field as a
        // problem.
        if (f == item_.end() || f->is_null()) return out;
        if (f->is_array()) {
            for (const auto& e : *f) {
                if (!e.is_string()) break;
                out.push_back(e.get<std::string>());
            }
            // The loop stops at the first element that is no string, which leaves `out` shorter
            // than the array: ["a", 1, "b"] gives 1 against 3 and ends as a problem.
            if (out.size() == f->size()) return out;
        }
        problem = at(base::quote(key) + " is not an array of strings");
        out.clear();
        return out;
    }

    // True when `key` is there and null; a value other than a string is a
    // problem.
    bool null(const char* key) {
        if (!problem.empty()) return false;
        const auto f = item_.find(key);
        if (f == item_.end() || f->is_string()) return false;
        if (f->is_null()) return true;
        problem = at(base::quote(key) + " is not a string or null");
        return false;
    }
    // A Unix time; nullopt when `key` is missing or null.
    std::optional<long long> time(const char* key) {
        if (!problem.empty()) return std::nullopt;
        const auto f = item_.find(key);
        if (f == item_.end() || f->is_null()) return std::nullopt;
        if (f->is_number_integer()) return f->get<long long>();
        problem = at(base::quote(key) + " is not a whole number or null");
        return std::nullopt;
    }

private:
    std::string at(const std::string& what) const {
        return malformed("result " + std::to_string(index_ + 1) + ": " + what);
    }
    const Json& item_;
    size_t index_;
};

// Parses `answer` as an answer of `type` and hands each result to `each`
// (which returns its problem, or ""). Exceptions of the library or of
// memory become an error like any other.
template <class T, class Each>
Result<std::vector<T>> read(std::string_view answer, const char* type, Each each) {
    Result<std::vector<T>> r;
    try {
        Checker checker;
        if (!Json::sax_parse(answer, &checker)) {
            r.error = malformed(checker.problem.empty() ? "not valid JSON" : checker.problem);
            return r;
        }
        // With exceptions turned off, a failed parse gives a discarded value, which becomes a null
        // `items` with an empty `error` below.
        const Json doc = Json::parse(answer, nullptr, false);
        std::string error;
        const Json* items = doc.is_discarded() ? nullptr : results(doc, type, error);
        if (items == nullptr) {
            r.error = error.empty() ? malformed("not valid JSON") : error;
            return r;
        }
        for (size_t i = 0; i < items->size(); ++i) {
            Fields f((*items)[i], i);
            // `each` reads through `f` and may return a half-filled value, so `f.problem` has to
            // be checked before the value is kept.
            T value = each(f);
            if (!f.problem.empty()) {
                // One bad result voids the whole answer, so an error does not come with a partial
                // list.
                r.value.clear();
                r.error = f.problem;
                return r;
            }
            r.value.push_back(std::move(value));
        }
    } catch (const std::exception&) {
        r.value.clear();
        r.error = malformed("cannot be read");
    }
    return r;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            // The byte is unsigned, so both halves are valid indexes into kHex. For '+', 0x2B,
            // they are 2 and 11, and "gtk+" becomes "gtk%2B".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// curl's reason for a failure: the last line of its messages, without its
// "curl: " in front; what the outcome says where curl said nothing.
std::string curlReason(const sys::Split& s) {
    // A view into `s.err` that is narrowed from both ends: "curl: (6) Could not resolve host" with
    // a newline after it becomes "(6) Could not resolve host". It is copied only on return.
    std::string_view err = s.err;
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.remove_suffix(1);
    const size_t nl = err.rfind('\n');
    if (nl != std::string_view::npos) err.remove_prefix(nl + 1);
    if (err.substr(0, 6) == "curl: ") err.remove_prefix(6);
    if (err.empty()) return s.outcome.text();
    // Text with control or non-ASCII bytes is quoted, so that it cannot disturb the terminal or
    // the error line.
    const bool plain =
        std::all_of(err.begin(), err.end(), [](char c) { return c >= ' ' && c < 127; });
    return plain ? std::string(err) : base::quote(err);
}

}  // namespace

Result<std::string> aurBase(const char* env) {
    Result<std::string> r;
    if (env == nullptr || *env == '\0') {
        r.value = kDefaultBase;
        return r;
    }
    const std::string url = env;
    const std::string bad =
        "VELK_AUR_URL is not an http:// or https:// URL: " + base::quote(shownUrl(url));
    const size_t sep = url.find("://");
    if (sep == std::string::npos) {
        r.error = bad;
        return r;
    }
    const std::string scheme = lower(url.substr(0, sep));
    std::string rest = url.substr(sep + 3);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const bool clean = std::none_of(rest.begin(), rest.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7f || c == '?' || c == '#';
    });
    if ((scheme != "http" && scheme != "https") || rest.empty() || rest[0] == '/' || !clean) {
        r.error = bad;
        return r;
    }
    r.value = scheme + "://" + rest;
    return r;
}

std::string cloneUrl(const std::string& baseUrl, const std::string& base) {
    return baseUrl + "/" + base;
}

std::string shownUrl(std::string_view url) {
    const size_t sep = url.find("://");
    const size_t start = sep == std::string_view::npos ? 0 : sep + 3;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const size_t at = url.substr(start, end - start).rfind('@');
    std::string out(url);
    if (at != std::string_view::npos) out.erase(start, at + 1);
    return out;
}

// Spreads the names over as few requests as filling them in order allows, asking for a repeated
// name once. No names give no URLs.
std::vector<std::string> infoUrls(const std::string& baseUrl,
                                  const std::vector<std::string>& names) {
    std::vector<std::string> urls;
    std::vector<std::string> seen;
    const std::string start = baseUrl + "/rpc/v5/info";
    std::string url;
    for (const auto& name : names) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        const std::string arg = "arg[]=" + percentEncoded(name);
        // The 1 is for the "&". A URL with several names thus stays below kMaxUrl, while a single
        // name gets its URL whatever its length. An empty `url` means that none is begun, so the
        // next name starts with the address and "?".
        if (!url.empty() && url.size() + 1 + arg.size() >= kMaxUrl) {
            urls.push_back(url);
            url.clear();
        }
        url += (url.empty() ? start + "?" : std::string("&")) + arg;
    }
    if (!url.empty()) urls.push_back(url);
    return urls;
}

std::string providesUrl(const std::string& baseUrl, const std::string& name) {
    return baseUrl + "/rpc/v5/search/" + percentEncoded(name) + "?by=provides";
}

std::string nameSearchUrl(const std::string& baseUrl, const std::string& word) {
    return baseUrl + "/rpc/v5/search/" + percentEncoded(word) + "?by=name";
}

std::string filesUrl(const std::string& baseUrl, const std::string& base) {
    return baseUrl + "/cgit/aur.git/tree/?h=" + percentEncoded(base);
}

namespace {

// The three reads need no checks in between: after a problem the rest come back empty, and read()
// discards the value.
Found found(Fields& f) {
    Found p;
    p.name = f.name("Name");
    p.base = f.name("PackageBase");
    p.version = f.text("Version");
    return p;
}

}  // namespace

Result<std::vector<Package>> readInfo(std::string_view answer) {
    return read<Package>(answer, "multiinfo", [](Fields& f) {
        Package p;
        static_cast<Found&>(p) = found(f);
        p.provides = f.list("Provides");
        p.depends = f.list("Depends");
        p.makeDepends = f.list("MakeDepends");
        p.checkDepends = f.list("CheckDepends");
        p.orphaned = f.null("Maintainer");
        p.outOfDate = f.time("OutOfDate");
        p.firstSubmitted = f.time("FirstSubmitted");
        return p;
    });
}

Result<std::vector<Found>> readSearch(std::string_view answer) {
    return read<Found>(answer, "search", found);
}

std::vector<std::string> curlArgs(const std::string& url, int stallSeconds) {
    const std::string scheme = url.substr(0, url.find(':'));
    const std::string stalled = std::to_string(stallSeconds);
    return {"-q",
            "-fsS",
            "--globoff",
            "--proto",
            "=" + scheme,
            "--connect-timeout",
            stalled,
            "--speed-limit",
            std::to_string(stall::kLowSpeed),
            "--speed-time",
            stalled,
            "--max-time",
            std::to_string(kRequestSeconds),
            "--",
            url};
}

Result<std::string> fetch(const std::string& url, const sys::SplitRunner& run, int stallSeconds) {
    Result<std::string> r;
    sys::Split s = run("curl", curlArgs(url, stallSeconds), kMaxAnswer);
    const std::string shown = base::quote(shownUrl(url));
    if (!s.outcome.ok()) {
        r.error = "curl " + shown + " failed: " + curlReason(s);
    } else if (s.outCut) {
        r.error = "curl " + shown + ": the answer is larger than " + std::to_string(kMaxAnswer) +
                  " bytes";
    } else {
        r.value = std::move(s.out);
    }
    return r;
}

namespace {

// Fetches `url` and reads the answer with `reader`.
template <class T, class Reader>
Result<std::vector<T>> ask(const std::string& url, const sys::SplitRunner& run, Reader reader) {
    Result<std::vector<T>> r;
    auto body = fetch(url, run);
    if (body.error) {
        r.error = body.error;
        return r;
    }
    r = reader(body.value);
    if (r.error) r.error = base::quote(shownUrl(url)) + ": " + *r.error;
    return r;
}

}  // namespace

Result<std::vector<Package>> info(const std::string& baseUrl, const std::vector<std::string>& names,
                                  const sys::SplitRunner& run) {
    Result<std::vector<Package>> all;
    for (const auto& url : infoUrls(baseUrl, names)) {
        auto part = ask<Package>(url, run, readInfo);
        // The first failing request ends the call, and the packages of earlier requests are
        // dropped with `all`.
        if (part.error) return part;
        for (auto& p : part.value) all.value.push_back(std::move(p));
    }
    return all;
}

Result<std::vector<Found>> providers(const std::string& baseUrl, const std::string& name,
                                     const sys::SplitRunner& run) {
    return ask<Found>(providesUrl(baseUrl, name), run, readSearch);
}

std::vector<std::string> similarWords(const std::string& name) {
    std::vector<std::string> words;
    if (name.size() >= 2) words.push_back(name);
    if (name.size() >= 4) {
        const size_t half = (name.size() + 1) / 2;
        words.push_back(name.substr(0, half));
        words.push_back(name.substr(half));
    }
    return words;
}

std::vector<std::string> closeNames(const std::string& name,
                                    const std::vector<std::string>& candidates, size_t limit) {
    struct Close {
        size_t distance;
        bool prefix;
        const std::string* name;
    };
    const std::string typed = base::toLower(name);
    std::vector<Close> close;
    for (const auto& c : candidates) {
        if (c == name ||
            std::any_of(close.begin(), close.end(), [&](const Close& k) { return *k.name == c; }))
            continue;
        const std::string lower = base::toLower(c);
        const size_t distance = cli::editDistance(typed, lower);
        const bool prefix = lower.starts_with(typed);
        if (distance <= 2 || prefix) close.push_back({distance, prefix, &c});
    }
    std::sort(close.begin(), close.end(), [](const Close& a, const Close& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.prefix != b.prefix) return a.prefix;
        return *a.name < *b.name;
    });
    std::vector<std::string> out;
    for (size_t i = 0; i < close.size() && i < limit; ++i) out.push_back(*close[i].name);
    return out;
}

Result<std::vector<std::string>> similarNames(const std::string& baseUrl, const std::string& name,
                                              const sys::SplitRunner& run) {
    Result<std::vector<std::string>> r;
    std::optional<std::string> firstError;
    for (const auto& word : similarWords(name)) {
        auto found = ask<Found>(nameSearchUrl(baseUrl, word), run, readSearch);
        if (found.error) {
            if (!firstError) firstError = found.error;
            continue;
        }
        for (const auto& f : found.value)
            if (std::find(r.value.begin(), r.value.end(), f.name) == r.value.end())
                r.value.push_back(f.name);
        if (!closeNames(name, r.value).empty()) break;
    }
    if (r.value.empty()) r.error = firstError;
    return r;
}

// Groups the wanted packages by package base, since one clone serves all packages of a base.
// Clones, and the packages in them, keep the order in which `names` first mentions them: a, b, a
// with the common base x gives one clone x with a and b. Names without a package go to `unknown`,
// once each.
ClonePlan planClones(const std::vector<std::string>& names, const std::vector<Package>& packages) {
    ClonePlan plan;
    for (const auto& name : names) {
        const auto p = std::find_if(packages.begin(), packages.end(),
                                    [&](const Package& q) { return q.name == name; });
        if (p == packages.end()) {
            if (std::find(plan.unknown.begin(), plan.unknown.end(), name) == plan.unknown.end())
                plan.unknown.push_back(name);
            continue;
        }
        auto c = std::find_if(plan.clones.begin(), plan.clones.end(),
                              [&](const Clone& k) { return k.base == p->base; });
        if (c == plan.clones.end()) {
            plan.clones.push_back({p->base, {}});
            // push_back() may move the elements and invalidate `c`, so it is set again to the new
            // last one.
            c = plan.clones.end() - 1;
        }
        if (std::find(c->packages.begin(), c->packages.end(), name) == c->packages.end())
            c->packages.push_back(name);
    }
    return plan;
}

std::vector<std::string> sortedNames(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

Result<std::optional<Found>> pickProvider(const std::string& name,
                                          const std::vector<Found>& found) {
    Result<std::optional<Found>> r;
    if (found.size() == 1) r.value = found.front();
    if (found.size() <= 1) return r;
    std::vector<std::string> names = sortedNames(found);
    for (auto& n : names) n = base::quote(n);
    r.error = "several aur packages provide " + base::quote(name) + ": " + base::shortList(names);
    return r;
}

}  // namespace cmd::rpc
