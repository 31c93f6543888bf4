#include "cmd/plan.hpp"

#include <algorithm>

namespace cmd::aurdeps {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

const srcinfo::Section* section(const srcinfo::SrcInfo& info, std::string_view pkg) {
    for (const srcinfo::Section& s : info.packages)
        if (s.name == pkg) return &s;
    return nullptr;
}

}  // namespace

std::vector<std::string> packageValues(const srcinfo::SrcInfo& info, std::string_view pkg,
                                       std::string_view key, std::string_view arch) {
    const std::string archKey = std::string(key) + "_" + std::string(arch);
    auto sets = [&](const srcinfo::Section& s) {
        return std::any_of(s.fields.begin(), s.fields.end(), [&](const srcinfo::Field& f) {
            return f.key == key || f.key == archKey;
        });
    };
    const srcinfo::Section* own = section(info, pkg);
    const srcinfo::Section& from = own != nullptr && sets(*own) ? *own : info.base;
    std::vector<std::string> values;
    for (const srcinfo::Field& f : from.fields)
        if ((f.key == key || f.key == archKey) && !f.value.empty() && !contains(values, f.value))
            values.push_back(f.value);
    return values;
}

std::vector<std::string> packageNames(const srcinfo::SrcInfo& info) {
    std::vector<std::string> names;
    for (const srcinfo::Section& s : info.packages) names.push_back(s.name);
    return names;
}

std::string meeting(const srcinfo::SrcInfo& info, std::string_view name, std::string_view arch) {
    const std::vector<std::string> names = packageNames(info);
    if (contains(names, name)) return std::string(name);
    for (const std::string& pkg : names)
        for (const std::string& p : packageValues(info, pkg, "provides", arch))
            if (srcinfo::splitDependency(p).name == name) return pkg;
    return {};
}

bool isVcs(const srcinfo::SrcInfo& info, std::string_view arch) {
    static constexpr std::string_view kSchemes[] = {"git+", "svn+", "hg+", "bzr+", "fossil+"};
    for (const std::string& pkg : packageNames(info))
        for (const std::string& src : packageValues(info, pkg, "source", arch)) {
            // NAME::URL names the download; the scheme follows.
            const size_t named = src.find("::");
            const std::string_view url =
                std::string_view(src).substr(named == std::string::npos ? 0 : named + 2);
            for (std::string_view scheme : kSchemes)
                if (url.starts_with(scheme)) return true;
        }
    return false;
}

std::vector<std::string> toInstall(const PlanBase& b, std::string_view arch) {
    if (!b.info) return {};
    const std::vector<std::string> names = packageNames(*b.info);
    if (b.all) return names;
    std::vector<std::string> wanted;
    for (const Need& n : b.needs)
        if (!n.package.empty() && !contains(wanted, n.package)) wanted.push_back(n.package);
    // What pacman would look for among the packages installed with them.
    for (size_t i = 0; i < wanted.size(); ++i)
        for (const std::string& dep : packageValues(*b.info, wanted[i], "depends", arch)) {
            const std::string sibling = meeting(*b.info, srcinfo::splitDependency(dep).name, arch);
            if (!sibling.empty() && !contains(wanted, sibling)) wanted.push_back(sibling);
        }
    std::vector<std::string> ordered;
    for (const std::string& n : names)
        if (contains(wanted, n)) ordered.push_back(n);
    return ordered;
}

bool typedPackage(const PlanBase& b, std::string_view pkg) {
    if (b.all) return true;
    return std::any_of(b.needs.begin(), b.needs.end(),
                       [&](const Need& n) { return n.by.empty() && n.package == pkg; });
}

}  // namespace cmd::aurdeps
