#include "cli/manpage.hpp"

#include <algorithm>

#include "cli/completion.hpp"
#include "cli/help.hpp"
#include "cli/help_command.hpp"

namespace cli {

namespace {

// The code point of the UTF-8 sequence at s[i], advancing i past it; an
// invalid or truncated sequence yields U+FFFD and advances one byte.
char32_t decodeAt(const std::string& s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (b0 >= 0xF5) length = 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b0 & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

std::string hex(char32_t cp) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (; cp; cp >>= 4) out.insert(out.begin(), kDigits[cp & 0xF]);
    while (out.size() < 4) out.insert(out.begin(), '0');
    return out;
}

std::string upperAscii(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// An escaped text line of a filled paragraph, broken at spaces into input
// lines of at most 80 bytes where it can be (a word is never broken). A
// line break is a space to the formatter; a run of spaces at a break goes,
// since a line that starts with a space would break the output line.
std::string wrap(const std::string& escaped) {
    constexpr size_t kWidth = 80;
    if (escaped.size() <= kWidth) return escaped;
    std::string out, line;
    size_t i = 0;
    while (i < escaped.size()) {
        const size_t runEnd = escaped.find_first_not_of(' ', i);
        if (runEnd == std::string::npos) break;
        const std::string run = escaped.substr(i, runEnd - i);
        const size_t wordEnd = std::min(escaped.find(' ', runEnd), escaped.size());
        std::string word = escaped.substr(runEnd, wordEnd - runEnd);
        if (!line.empty() && line.size() + run.size() + word.size() > kWidth) {
            out += line + "\n";
            line.clear();
        }
        if (line.empty() && !out.empty()) {
            if (word[0] == '.') word = "\\&" + word;
            line = word;
        } else {
            line += run + word;
        }
        i = wordEnd;
    }
    return out + line;
}

// One line of filled text, escaped and wrapped.
std::string textLine(const std::string& raw) {
    return wrap(manEscape(raw));
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// A help text as man(7) paragraphs: blank lines separate paragraphs, and a
// run of lines that start with a tab (the commands a user types) becomes an
// indented block kept line by line.
std::string paragraphs(const std::string& text) {
    std::string out;
    bool inLiteral = false;
    bool paragraphOpen = true;  // the section heading starts the first one
    for (const std::string& line : splitLines(text)) {
        const bool literal = !line.empty() && line[0] == '\t';
        if (inLiteral && !literal) {
            out += ".fi\n.RE\n";
            inLiteral = false;
            paragraphOpen = false;
        }
        if (isBlank(line)) {
            if (!inLiteral) paragraphOpen = false;
            continue;
        }
        if (literal && !inLiteral) {
            out += ".RS 4\n.nf\n";
            inLiteral = true;
        } else if (!literal && !paragraphOpen) {
            out += ".PP\n";
            paragraphOpen = true;
        }
        out += (literal ? manEscape(line.substr(1)) : textLine(line)) + "\n";
    }
    if (inLiteral) out += ".fi\n.RE\n";
    return out;
}

// Every line of `text` escaped, blank lines left out: for short texts that
// stay in one paragraph, such as a flag's usage.
std::string textLines(const std::string& text) {
    std::string out;
    for (const std::string& line : splitLines(text))
        if (!isBlank(line)) out += textLine(line) + "\n";
    return out;
}

std::string bold(const std::string& text) {
    return "\\fB" + manEscape(text) + "\\fR";
}

bool listed(const Command& c) {
    return !c.hidden;
}

std::vector<const Command*> listedChildren(const Command& c) {
    std::vector<const Command*> out;
    for (const Command* child : c.sortedChildren())
        if (listed(*child)) out.push_back(child);
    return out;
}

// The persistent flags of the ancestors, nearest first, less those whose
// names are taken by the command or a nearer ancestor: what the command
// inherits, as the flag parser sees it.
std::vector<const Flag*> inherited(const Command& c) {
    std::vector<const Flag*> out;
    std::vector<std::string> taken;
    for (const Flag& f : c.flags) taken.push_back(f.name);
    for (const Command* p = c.parent(); p; p = p->parent()) {
        for (const Flag& f : p->flags) {
            if (!f.persistent || std::find(taken.begin(), taken.end(), f.name) != taken.end())
                continue;
            taken.push_back(f.name);
            out.push_back(&f);
        }
    }
    return out;
}

std::vector<const Flag*> visibleSorted(std::vector<const Flag*> flags) {
    std::erase_if(flags, [](const Flag* f) { return f->hidden; });
    std::stable_sort(flags.begin(), flags.end(),
                     [](const Flag* a, const Flag* b) { return a->name < b->name; });
    return flags;
}

std::vector<const Flag*> own(const Command& c) {
    std::vector<const Flag*> out;
    for (const Flag& f : c.flags) out.push_back(&f);
    return out;
}

// One flag as a tagged paragraph. As in the help text, the first word in
// back quotes in the usage names the flag's value.
std::string flagItem(const Flag& f) {
    std::string usage = f.usage, valueName;
    if (size_t open = usage.find('`'); open != std::string::npos) {
        if (size_t close = usage.find('`', open + 1); close != std::string::npos) {
            valueName = usage.substr(open + 1, close - open - 1);
            usage = usage.substr(0, open) + valueName + usage.substr(close + 1);
        }
    }
    if (f.defaultValue) usage += " (default true)";
    std::string tag = f.shorthand ? bold(std::string("-") + f.shorthand) + ", " : "";
    tag += bold("--" + f.name);
    if (!valueName.empty()) tag += " \\fI" + manEscape(valueName) + "\\fR";
    return ".TP\n" + tag + "\n" + textLines(usage);
}

std::string synopsis(const Command& c) {
    std::vector<std::string> lines;
    const std::string prefix = c.parent() ? c.parent()->path() + " " : "";
    if (c.runnable()) {
        const size_t space = c.use.find(' ');
        std::string rest = space == std::string::npos ? "" : c.use.substr(space);
        bool anyFlag = !visibleSorted(own(c)).empty() || !visibleSorted(inherited(c)).empty();
        if (!c.disableFlagsInUseLine && anyFlag && c.use.find("[flags]") == std::string::npos)
            rest += " [flags]";
        lines.push_back(bold(prefix + c.name()) + manEscape(rest));
    }
    if (!listedChildren(c).empty()) lines.push_back(bold(c.path()) + " [command]");
    if (lines.empty()) lines.push_back(bold(c.path()));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? ".br\n" : "") + lines[i] + "\n";
    return out;
}

}  // namespace

std::string manEscape(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (lineStart && b == '.') out += "\\&";
        lineStart = b == '\n';
        if (b >= 0x80) {
            const char32_t cp = decodeAt(text, i);
            if (cp >= 0xA0) out += "\\[u" + hex(cp) + "]";
            continue;
        }
        ++i;
        switch (b) {
            case '\\':
                out += "\\e";
                break;
            case '-':
                out += "\\-";
                break;
            case '"':
                out += "\\(dq";
                break;
            case '\'':
                out += "\\(aq";
                break;
            case '`':
                out += "\\(ga";
                break;
            case '^':
                out += "\\(ha";
                break;
            case '~':
                out += "\\(ti";
                break;
            case '\t':
                out += ' ';
                break;
            case '\n':
                out += '\n';
                break;
            default:
                if (b >= 0x20 && b != 0x7F) out += static_cast<char>(b);
        }
    }
    return out;
}

std::string manPageName(const Command& c) {
    std::string name = c.path();
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

std::string manPage(const Command& c, const ManOptions& options) {
    const std::string name = manPageName(c);
    std::string s = ".TH \"" + manEscape(upperAscii(name)) + "\" 1";
    // The date stays as it is written ("2026-12-20"), for the formatters
    // to read it as a date.
    std::string date = manEscape(options.date);
    for (size_t at; (at = date.find("\\-")) != std::string::npos;) date.erase(at, 1);
    for (const std::string& field : {date, manEscape(options.source), manEscape(options.manual)})
        s += " \"" + field + "\"";
    std::string nameLine = manEscape(name);
    const std::string summary = c.shortDesc.empty() ? c.longDesc.str() : c.shortDesc;
    if (std::vector<std::string> lines = splitLines(summary); !lines.empty())
        nameLine += " \\- " + manEscape(lines.front());
    s += "\n.SH NAME\n" + wrap(nameLine) + "\n.SH SYNOPSIS\n" + synopsis(c);

    const std::string description = c.longDesc.empty() ? c.shortDesc : c.longDesc.str();
    if (!isBlank(description) || !c.aliases.empty()) {
        s += ".SH DESCRIPTION\n" + paragraphs(description);
        if (!c.aliases.empty()) {
            std::string names;
            for (const std::string& a : c.aliases) names += (names.empty() ? "" : ", ") + bold(a);
            s += ".PP\nAliases: " + names + ".\n";
        }
    }

    const std::vector<const Flag*> local = visibleSorted(own(c));
    const std::vector<const Flag*> global = visibleSorted(inherited(c));
    if (!local.empty() || !global.empty()) {
        s += ".SH OPTIONS\n";
        for (const Flag* f : local) s += flagItem(*f);
        if (!global.empty()) {
            s += ".SS \"Global options\"\n";
            for (const Flag* f : global) s += flagItem(*f);
        }
    }

    const std::vector<const Command*> children = listedChildren(c);
    if (!children.empty()) {
        s += ".SH COMMANDS\n";
        for (const Command* child : children)
            s += ".TP\n" + bold(child->name()) + "\n" + textLines(child->shortDesc);
    }

    if (const std::string example = c.example.str(); !isBlank(example)) {
        s += ".SH EXAMPLES\n.RS 4\n.nf\n";
        for (const std::string& line : splitLines(example))
            s += (line.empty() ? std::string("\\&") : manEscape(line)) + "\n";
        s += ".fi\n.RE\n";
    }

    if (auto it = options.extra.find(name); it != options.extra.end() && !it->second.empty()) {
        s += it->second;
        if (s.back() != '\n') s += '\n';
    }

    std::vector<std::string> related;
    if (c.parent()) related.push_back(manPageName(*c.parent()));
    for (const Command* child : children) related.push_back(manPageName(*child));
    if (!related.empty()) {
        // "\%": a page name is never hyphenated.
        s += ".SH \"SEE ALSO\"\n";
        for (size_t i = 0; i < related.size(); ++i)
            s += ".BR \\%" + manEscape(related[i]) + " (1)" + (i + 1 < related.size() ? "," : "") +
                 "\n";
    }
    return s;
}

std::vector<ManPage> manPages(const Command& root, const ManOptions& options) {
    std::vector<ManPage> pages;
    std::vector<const Command*> pending{&root};
    while (!pending.empty()) {
        const Command* c = pending.back();
        pending.pop_back();
        pages.push_back({manPageName(*c), manPage(*c, options)});
        std::vector<const Command*> children = listedChildren(*c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return pages;
}

void addBuiltIns(Command& root) {
    addHelpCommand(root);
    // With a command line that asks for it, the completion command is added
    // even to a program that has no commands of its own.
    addCompletionCommand(root, Args{"completion"});
    std::vector<Command*> pending{&root};
    while (!pending.empty()) {
        Command* c = pending.back();
        pending.pop_back();
        ensureHelp(*c);
        for (const auto& child : c->children()) pending.push_back(child.get());
    }
}

}  // namespace cli
