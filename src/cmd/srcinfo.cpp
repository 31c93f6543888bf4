#include "cmd/srcinfo.hpp"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "base/quote.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace cmd::srcinfo {

namespace {

ParseError errorAt(std::size_t line, std::string what) {
    return {line, std::move(what)};
}

}  // namespace

Parsed parse(std::string_view text) {
    Parsed result;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (base::trimSpace(text).empty()) {
        result.error = errorAt(0, "empty");
        return result;
    }
    SrcInfo info;
    bool haveBase = false;
    // Points at the section that takes the next field. Growing info.packages may move its
    // elements, so this is set again after each push_back and never kept across one.
    Section* current = nullptr;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        // Without a final newline nl is npos: substr(0, npos) above takes the rest, and text
        // becomes empty so the loop ends. Here nl + 1 would wrap to 0 and read the same text
        // forever.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;

        const std::string_view line = base::trimSpace(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            result.error = errorAt(lineNo, "expected KEY = VALUE");
            return result;
        }
        const std::string key(base::trimSpace(line.substr(0, eq)));
        const std::string value(base::trimSpace(line.substr(eq + 1)));
        if (key.empty()) {
            result.error = errorAt(lineNo, "expected KEY = VALUE");
            return result;
        }
        if (key == "pkgbase" || key == "pkgname") {
            if (value.empty()) {
                result.error = errorAt(lineNo, key + " without a name");
                return result;
            }
        }
        if (key == "pkgbase") {
            if (haveBase) {
                result.error = errorAt(lineNo, "a second pkgbase");
                return result;
            }
            haveBase = true;
            info.base.name = value;
            current = &info.base;
        } else if (!haveBase) {
            // Tested ahead of the branches below, this also stops a pkgname that comes too early,
            // and guarantees that current is not null when a field is stored.
            result.error = errorAt(lineNo, shown(key) + " before pkgbase");
            return result;
        } else if (key == "pkgname") {
            info.packages.push_back(Section{value, {}});
            current = &info.packages.back();
        } else {
            current->fields.push_back(Field{key, value});
        }
    }
    if (!haveBase) {
        result.error = errorAt(lineNo, "no pkgbase");
        return result;
    }
    result.info = std::move(info);
    return result;
}

namespace {

// The values of the fields `kinds` and of their "_<arch>" variants in every
// section, pkgbase first, each once, empty ones left out.
std::vector<std::string> values(const SrcInfo& info, std::initializer_list<std::string_view> kinds,
                                std::string_view arch) {
    auto wanted = [&](const std::string& key) {
        for (std::string_view kind : kinds) {
            if (key == kind) return true;
            if (key.size() == kind.size() + 1 + arch.size() && key.starts_with(kind) &&
                key[kind.size()] == '_' && key.ends_with(arch))
                return true;
        }
        return false;
    };
    std::vector<std::string> found;
    std::set<std::string_view> seen;
    auto collect = [&](const Section& section) {
        for (const Field& f : section.fields) {
            if (f.value.empty() || !wanted(f.key)) continue;
            if (seen.insert(f.value).second) found.push_back(f.value);
        }
    };
    collect(info.base);
    for (const Section& s : info.packages) collect(s);
    return found;
}

}  // namespace

std::vector<std::string> dependencies(const SrcInfo& info, std::string_view arch) {
    return values(info, {"depends", "makedepends", "checkdepends"}, arch);
}

std::vector<std::string> providedNames(const SrcInfo& info, std::string_view arch) {
    std::vector<std::string> names;
    for (const Section& s : info.packages) names.push_back(s.name);
    for (const std::string& p : values(info, {"provides"}, arch)) {
        std::string name = splitDependency(p).name;
        // values() drops equal strings only; "a=1" and "a=2" both come through and share the name
        // "a".
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<Offer> offers(const SrcInfo& info, std::string_view arch) {
    // pkgver, pkgrel and epoch of the pkgbase, or of the package's section
    // where it has its own.
    auto field = [](const Section& s, std::string_view key) -> const std::string* {
        for (const Field& f : s.fields)
            if (f.key == key) return &f.value;
        return nullptr;
    };
    auto version = [&](const Section& pkg) {
        auto get = [&](std::string_view key) {
            // Null means the key is missing; a key set to an empty value in the package's section
            // counts as its own and hides the base's.
            const std::string* v = field(pkg, key);
            if (v == nullptr) v = field(info.base, key);
            return v == nullptr ? std::string() : *v;
        };
        const std::string epoch = get("epoch");
        // Epoch 1, pkgver 2.0 and pkgrel 3 give "1:2.0-3"; with epoch 0 or none it is "2.0-3".
        return (epoch.empty() || epoch == "0" ? "" : epoch + ":") + get("pkgver") + "-" +
               get("pkgrel");
    };
    std::vector<Offer> all;
    for (const Section& s : info.packages) all.push_back({s.name, version(s), false});
    for (const std::string& p : values(info, {"provides"}, arch)) {
        const Dependency d = splitDependency(p);
        Offer o{d.name, std::nullopt, true};
        // Only an exact version is kept: "a=1.2" offers 1.2, while "a>=1.2" offers none.
        if (d.op == "=") o.version = d.version;
        all.push_back(std::move(o));
    }
    return all;
}

std::string shown(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const base::Decoded d = base::decodeUtf8(text.substr(i));
        // A zero length must end the loop here, as i would not advance past it.
        if (d.len == 0 || !base::isPrint(d.cp)) return base::quote(text);
        i += d.len;
    }
    return text.empty() ? base::quote(text) : std::string(text);
}

bool Dependency::valid() const {
    return op.empty() || !version.empty();
}

std::string Dependency::text() const {
    return name + op + version;
}

Dependency splitDependency(std::string_view s) {
    std::size_t opStart = s.find('<');
    if (opStart == std::string_view::npos) opStart = s.find('>');
    if (opStart == std::string_view::npos) opStart = s.find('=');
    if (opStart == std::string_view::npos) opStart = s.size();
    // Without an operator opStart is s.size(), and the min keeps opEnd there too, so op and
    // version come out empty instead of substr throwing.
    std::size_t opEnd = std::min(opStart + 1, s.size());
    // A second "=" joins "<" and ">" only: "a==1" has op "=" and version "=1".
    if (opEnd < s.size() && s[opStart] != '=' && s[opEnd] == '=') ++opEnd;
    Dependency d;
    d.name = base::trimSpace(s.substr(0, opStart));
    d.op = s.substr(opStart, opEnd - opStart);
    d.version = base::trimSpace(s.substr(opEnd));
    return d;
}

}  // namespace cmd::srcinfo
