#include "cmd/report.hpp"

namespace cmd::aurdeps {

std::string needed(const std::string& dep, const std::string& by) {
    return srcinfo::shown(dep) + (by.empty() ? "" : ", needed by " + srcinfo::shown(by));
}

std::string needed(const Need& n) {
    return needed(n.dep, n.by);
}

std::string joinShown(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : sep) + srcinfo::shown(item);
    return s;
}

std::string fewShown(const std::vector<std::string>& items, const char* sep) {
    constexpr size_t kFew = 5;
    if (items.size() <= kFew) return joinShown(items, sep);
    const std::vector<std::string> few(items.begin(), items.begin() + kFew);
    return joinShown(few, sep) + " and " + std::to_string(items.size() - kFew) + " more";
}

}  // namespace cmd::aurdeps
