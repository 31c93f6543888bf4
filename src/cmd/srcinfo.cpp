#include "cmd/srcinfo.hpp"

#include <algorithm>
#include <array>

#include "base/quote.hpp"

namespace cmd::srcinfo {

namespace {

ParseError errorAt(std::size_t line, std::string what) {
    return {line, std::move(what)};
}

}  // namespace

Parsed parse(std::string_view text) {
    Parsed result;
    SrcInfo info;
    bool haveBase = false;
    Section* current = nullptr;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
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
            result.error = errorAt(lineNo, key + " before pkgbase");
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

std::vector<std::string> dependencies(const SrcInfo& info, std::string_view arch) {
    static constexpr std::array<std::string_view, 3> kKinds = {"depends", "makedepends",
                                                               "checkdepends"};
    auto wanted = [&](const std::string& key) {
        for (std::string_view kind : kKinds) {
            if (key == kind) return true;
            if (key.size() == kind.size() + 1 + arch.size() && key.starts_with(kind) &&
                key[kind.size()] == '_' && key.ends_with(arch))
                return true;
        }
        return false;
    };
    std::vector<std::string> deps;
    auto collect = [&](const Section& section) {
        for (const Field& f : section.fields) {
            if (f.value.empty() || !wanted(f.key)) continue;
            if (std::find(deps.begin(), deps.end(), f.value) == deps.end()) deps.push_back(f.value);
        }
    };
    collect(info.base);
    for (const Section& s : info.packages) collect(s);
    return deps;
}

bool Dependency::valid() const {
    if (op.empty()) return version.empty();
    static constexpr std::array<std::string_view, 5> kOps = {"<", "<=", "=", ">=", ">"};
    return !version.empty() && std::find(kOps.begin(), kOps.end(), op) != kOps.end();
}

std::string Dependency::text() const {
    return name + op + version;
}

Dependency splitDependency(std::string_view s) {
    const std::size_t opStart = std::min(s.find_first_of("<>="), s.size());
    const std::size_t opEnd = std::min(s.find_first_not_of("<>=", opStart), s.size());
    Dependency d;
    d.name = base::trimSpace(s.substr(0, opStart));
    d.op = s.substr(opStart, opEnd - opStart);
    d.version = base::trimSpace(s.substr(opEnd));
    return d;
}

}  // namespace cmd::srcinfo
