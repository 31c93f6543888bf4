#include "cli/help.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "cli/flags.hpp"

namespace cli {

namespace {

// Appends `text`, then spaces up to `width` columns.
void appendPadded(std::string& out, std::string_view text, size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// Appends a list line of the usage text: an indented, padded first column,
// a space and the description.
void appendEntry(std::string& out, std::string_view first, size_t width, std::string_view desc) {
    out += "\n  ";
    appendPadded(out, first, width);
    out += ' ';
    out += desc;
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

// Appends `text` with every `from` made `to`, a run at a time.
void appendReplacing(std::string& out, std::string_view text, char from, std::string_view to) {
    for (size_t at; (at = text.find(from)) != std::string_view::npos;) {
        out += text.substr(0, at);
        out += to;
        text.remove_prefix(at + 1);
    }
    out += text;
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
        appendPadded(out, column, widest + 3);
        appendReplacing(out, usage, '\n', continuation);
        out += '\n';
    }
    return out;
}

std::string usageText(const Command& c) {
    std::string s = "Usage:";
    s.reserve(1024);
    const bool listed = hasAvailableChild(c);
    if (c.runnable()) {
        s += "\n  ";
        s += useLine(c);
    }
    if (listed) {
        s += "\n  ";
        s += c.path();
        s += " [command]";
    }
    if (!c.aliases.empty()) {
        s += "\n\nAliases:\n  ";
        s += c.name();
        for (const auto& a : c.aliases) {
            s += ", ";
            s += a;
        }
    }
    if (!c.example.empty()) {
        s += "\n\nExamples:\n";
        s += c.example.str();
    }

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
                appendEntry(s, child->name(), nameWidth, child->shortDesc);
    }
    if (std::vector<const Flag*> local = localFlags(c); anyVisible(local)) {
        s += "\n\nFlags:\n";
        s += base::trimRightSpace(formatFlagLines(local));
    }
    if (std::vector<const Flag*> inherited = inheritedFlags(c); anyVisible(inherited)) {
        s += "\n\nGlobal Flags:\n";
        s += base::trimRightSpace(formatFlagLines(inherited));
    }
    if (std::any_of(children.begin(), children.end(),
                    [](Command* ch) { return isHelpTopic(*ch); })) {
        s += "\n\nAdditional help topics:";
        for (Command* child : children)
            if (isHelpTopic(*child)) appendEntry(s, child->path(), pathWidth, child->shortDesc);
    }
    if (listed) {
        s += "\n\nUse \"";
        s += c.path();
        s += " [command] --help\" for more information about a command.";
    }
    s += '\n';
    return s;
}

std::string helpText(const Command& c) {
    const std::string description = c.longDesc.empty() ? c.shortDesc : c.longDesc.str();
    const std::string_view trimmed = base::trimRightSpace(description);
    std::string s;
    if (!trimmed.empty()) {
        s.reserve(trimmed.size() + 2);
        s += trimmed;
        s += "\n\n";
    }
    if (c.runnable() || !c.children().empty()) s += usageText(c);
    return s;
}

}  // namespace cli
