#include "cli/help.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "cli/flags.hpp"

namespace cli {

namespace {

std::string trimRight(const std::string& s) {
    return std::string(base::trimRightSpace(s));
}

std::string pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

bool anyVisible(const std::vector<const Flag*>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](const Flag* f) { return !f->hidden; });
}

bool hasAvailableChild(const Command& c) {
    return std::any_of(c.children().begin(), c.children().end(),
                       [](const auto& child) { return child->available(); });
}

// A child that only holds more help: not runnable, not hidden, and with
// children that are all such topics themselves.
bool isHelpTopic(const Command& c) {
    if (c.runnable() || c.hidden) return false;
    return std::all_of(c.children().begin(), c.children().end(),
                       [](const auto& child) { return isHelpTopic(*child); });
}

std::string useLine(const Command& c) {
    std::string line = c.parent() ? c.parent()->path() + " " + c.use : c.use;
    if (!c.disableFlagsInUseLine && anyVisible(effectiveFlags(c)) &&
        line.find("[flags]") == std::string::npos)
        line += " [flags]";
    return line;
}

// The text between the first pair of back quotes names the flag's value; the
// quotes themselves are dropped from the usage text.
std::pair<std::string, std::string> valueNameAndUsage(const Flag& f) {
    size_t open = f.usage.find('`');
    size_t close = open == std::string::npos ? open : f.usage.find('`', open + 1);
    if (close == std::string::npos) return {"", f.usage};
    std::string name = f.usage.substr(open + 1, close - open - 1);
    return {name, f.usage.substr(0, open) + name + f.usage.substr(close + 1)};
}

std::string replaceAll(const std::string& s, char from, const std::string& to) {
    std::string out;
    for (char ch : s) {
        if (ch == from)
            out += to;
        else
            out += ch;
    }
    return out;
}

}  // namespace

std::string formatFlagLines(std::vector<const Flag*> flags) {
    std::stable_sort(flags.begin(), flags.end(),
                     [](const Flag* a, const Flag* b) { return a->name < b->name; });
    std::vector<std::pair<std::string, std::string>> lines;  // flag column, usage part
    size_t widest = 0;
    for (const Flag* f : flags) {
        if (f->hidden) continue;
        auto [valueName, usage] = valueNameAndUsage(*f);
        std::string column =
            f->shorthand ? std::string("  -") + f->shorthand + ", --" : std::string("      --");
        column += f->name;
        if (!valueName.empty()) {
            column += ' ';
            column += valueName;
        }
        // A boolean flag's implied value is "true", which goes unmentioned.
        if (f->defaultValue) usage += " (default true)";
        widest = std::max(widest, column.size());
        lines.emplace_back(std::move(column), std::move(usage));
    }
    // A usage text's further lines start under its first one.
    std::string continuation(widest + 4, ' ');
    continuation[0] = '\n';
    std::string out;
    for (const auto& [column, usage] : lines) {
        out += column;
        out += std::string(widest - column.size() + 3, ' ');
        out += replaceAll(usage, '\n', continuation);
        out += '\n';
    }
    return out;
}

std::string usageText(const Command& c) {
    std::string s = "Usage:";
    const bool listed = hasAvailableChild(c);
    if (c.runnable()) s += "\n  " + useLine(c);
    if (listed) s += "\n  " + c.path() + " [command]";
    if (!c.aliases.empty()) {
        s += "\n\nAliases:\n  " + c.name();
        for (const auto& a : c.aliases) s += ", " + a;
    }
    if (!c.example.empty()) s += "\n\nExamples:\n" + c.example.str();

    // Widths count every child, hidden ones included.
    size_t nameWidth = 11, pathWidth = 11;
    for (const auto& child : c.children()) {
        nameWidth = std::max(nameWidth, child->name().size());
        pathWidth = std::max(pathWidth, child->path().size());
    }
    const std::vector<Command*> children = c.sortedChildren();
    if (listed) {
        s += "\n\nAvailable Commands:";
        for (Command* child : children)
            if (child->available() || child->name() == "help")
                s += "\n  " + pad(child->name(), nameWidth) + " " + child->shortDesc;
    }
    if (std::vector<const Flag*> local = localFlags(c); anyVisible(local))
        s += "\n\nFlags:\n" + trimRight(formatFlagLines(local));
    if (std::vector<const Flag*> inherited = inheritedFlags(c); anyVisible(inherited))
        s += "\n\nGlobal Flags:\n" + trimRight(formatFlagLines(inherited));
    if (std::any_of(children.begin(), children.end(),
                    [](Command* ch) { return isHelpTopic(*ch); })) {
        s += "\n\nAdditional help topics:";
        for (Command* child : children)
            if (isHelpTopic(*child))
                s += "\n  " + pad(child->path(), pathWidth) + " " + child->shortDesc;
    }
    if (listed)
        s += "\n\nUse \"" + c.path() + " [command] --help\" for more information about a command.";
    s += "\n";
    return s;
}

std::string helpText(const Command& c) {
    std::string description = trimRight(c.longDesc.empty() ? c.shortDesc : c.longDesc.str());
    std::string s;
    if (!description.empty()) s = description + "\n\n";
    if (c.runnable() || !c.children().empty()) s += usageText(c);
    return s;
}

}  // namespace cli
