/*
 * Turns a command and its flag set into help text. helpText puts the description before usageText,
 * which gets its facts from helpModel and lays them out section by section. helpModel in turn has
 * flagRows prepare the local and the inherited flags, which formatFlagLines later aligns in
 * columns. Each optional section opens with its own line breaks and leaves none at its end, so
 * sections can be left out without disturbing the spacing.
 */
#include "cli/help.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "cli/flags.hpp"

namespace cli {

namespace {

// Appends `text`, then spaces up to `width` columns.
void appendPadded(std::string& out, std::string_view text, size_t width) {
    // A text wider than `width` is written whole and gets no padding.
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

bool hasAvailableChild(const Command& c) {
    return std::any_of(c.children().begin(), c.children().end(),
                       [](const auto& child) { return child->available(); });
}

// A topic is a visible command that cannot run and whose children are all topics too. A leaf
// without an action qualifies, as all_of is true for an empty list; one runnable or hidden
// descendant rules out every command above it.
bool isHelpTopic(const Command& c) {
    if (c.runnable() || c.hidden) return false;
    return std::all_of(c.children().begin(), c.children().end(),
                       [](const auto& child) { return isHelpTopic(*child); });
}

// Appends `text` with every `from` made `to`, a run at a time.
void appendReplacing(std::string& out, std::string_view text, char from, std::string_view to) {
    // `text` is a view that shrinks from the front, so `to` may itself contain `from` without
    // being replaced again.
    for (size_t at; (at = text.find(from)) != std::string_view::npos;) {
        out += text.substr(0, at);
        out += to;
        text.remove_prefix(at + 1);
    }
    out += text;
}

}  // namespace

// The list is taken by value because it is filtered and sorted here. The stable sort keeps flags
// of equal name in the order given.
std::vector<FlagRow> flagRows(std::vector<const Flag*> flags) {
    std::erase_if(flags, [](const Flag* f) { return f->hidden; });
    std::stable_sort(flags.begin(), flags.end(),
                     [](const Flag* a, const Flag* b) { return a->name < b->name; });
    std::vector<FlagRow> rows;
    rows.reserve(flags.size());
    for (const Flag* f : flags) {
        FlagRow row{f->shorthand, f->name, "", f->usage};
        const size_t open = f->usage.find('`');
        // The value name needs a pair of backquotes; with one or none, `close` is npos and the
        // usage stays as written. "write to `FILE` now" gives the value name "FILE" and the usage
        // "write to FILE now".
        const size_t close = open == std::string::npos ? open : f->usage.find('`', open + 1);
        if (close != std::string::npos) {
            row.valueName = f->usage.substr(open + 1, close - open - 1);
            row.usage = f->usage.substr(0, open) + row.valueName + f->usage.substr(close + 1);
        }
        if (f->defaultValue) row.usage += " (default true)";
        rows.push_back(std::move(row));
    }
    return rows;
}

HelpModel helpModel(const FlagSet& flags) {
    const Command& c = flags.command();
    HelpModel m;
    m.command = &c;
    m.localFlags = flagRows(flags.local());
    m.inheritedFlags = flagRows(flags.inherited());
    if (c.runnable()) {
        const std::string_view name = c.nameView();
        m.usePath = c.parent() ? c.parent()->path() + " " : "";
        m.usePath += name;
        // This relies on `use` beginning with the name. For "run FILE" with the name "run" below
        // "app", usePath is "app run" and useRest is " FILE", to which " [flags]" is added if
        // there are flags to show and the line does not mention them already.
        m.useRest = c.use.substr(name.size());
        const bool anyFlag = !m.localFlags.empty() || !m.inheritedFlags.empty();
        if (!c.disableFlagsInUseLine && anyFlag && c.use.find("[flags]") == std::string::npos)
            m.useRest += " [flags]";
    }
    m.hasCommands = hasAvailableChild(c);
    m.children.reserve(c.children().size());
    // The help command is listed even when it is not available, but hasCommands makes no such
    // exception, so it cannot open the command list by itself.
    for (const Command* child : c.sortedChildren())
        m.children.push_back(
            {child, child->available() || child->name() == "help", isHelpTopic(*child)});
    return m;
}

std::string formatFlagLines(const std::vector<FlagRow>& rows) {
    std::vector<std::string> columns;  // the flag column of each row
    columns.reserve(rows.size());
    size_t widest = 0;
    // The widest column must be known before a line can be padded, hence one pass to build the
    // columns and another to write. Both prefixes are 8 characters long, so long names line up
    // with or without a shorthand.
    for (const FlagRow& row : rows) {
        std::string column =
            row.shorthand ? std::string("  -") + row.shorthand + ", --" : std::string("      --");
        column += row.name;
        if (!row.valueName.empty()) {
            column += ' ';
            column += row.valueName;
        }
        widest = std::max(widest, column.size());
        columns.push_back(std::move(column));
    }
    // A usage text's further lines start under its first one.
    std::string continuation(widest + 4, ' ');
    // One of the widest + 4 characters becomes the newline, leaving widest + 3 spaces, the width
    // that the first line is padded to. With "  -t, --toggle" as the widest column, at 14
    // characters, usage texts start after 17.
    continuation[0] = '\n';
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        appendPadded(out, columns[i], widest + 3);
        appendReplacing(out, rows[i].usage, '\n', continuation);
        out += '\n';
    }
    return out;
}

std::string usageText(const FlagSet& flags) {
    const HelpModel m = helpModel(flags);
    const Command& c = *m.command;
    std::string s = "Usage:";
    s.reserve(1024);
    if (c.runnable()) {
        s += "\n  ";
        s += m.usePath;
        s += m.useRest;
    }
    if (m.hasCommands) {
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
    // Names and paths are measured apart because commands are listed by name and help topics by
    // full path; 11 is the least width of either.
    for (const auto& child : c.children()) {
        nameWidth = std::max(nameWidth, child->name().size());
        pathWidth = std::max(pathWidth, child->path().size());
    }
    if (m.hasCommands) {
        s += "\n\nAvailable Commands:";
        for (const ChildRow& child : m.children)
            if (child.listed)
                appendEntry(s, child.command->name(), nameWidth, child.command->shortDesc);
    }
    if (!m.localFlags.empty()) {
        s += "\n\nFlags:\n";
        // Trimming removes the newline that formatFlagLines puts after its last row, so the line
        // breaks of the next section leave a single empty line.
        s += base::trimRightSpace(formatFlagLines(m.localFlags));
    }
    if (!m.inheritedFlags.empty()) {
        s += "\n\nGlobal Flags:\n";
        s += base::trimRightSpace(formatFlagLines(m.inheritedFlags));
    }
    // This stands outside the hasCommands test, as a command may have topics below it but no
    // available child.
    if (std::any_of(m.children.begin(), m.children.end(),
                    [](const ChildRow& child) { return child.topic; })) {
        s += "\n\nAdditional help topics:";
        for (const ChildRow& child : m.children)
            if (child.topic)
                appendEntry(s, child.command->path(), pathWidth, child.command->shortDesc);
    }
    if (m.hasCommands) {
        s += "\n\nUse \"";
        s += c.path();
        s += " [command] --help\" for more information about a command.";
    }
    s += '\n';
    return s;
}

std::string helpText(const FlagSet& flags) {
    const Command& c = flags.command();
    // Held in a named string because `trimmed` is a view that must not outlive its text.
    const std::string description = c.longDesc.empty() ? c.shortDesc : c.longDesc.str();
    const std::string_view trimmed = base::trimRightSpace(description);
    std::string s;
    if (!trimmed.empty()) {
        s.reserve(trimmed.size() + 2);
        s += trimmed;
        s += "\n\n";
    }
    // A command that cannot run and has no children has no usage to show, so its help is the
    // description alone.
    if (c.runnable() || !c.children().empty()) s += usageText(flags);
    return s;
}

}  // namespace cli
