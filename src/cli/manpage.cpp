#include "cli/manpage.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "cli/help.hpp"
#include "cli/help_flag.hpp"

namespace cli {

namespace {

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

// The children that get a page of their own: all but the hidden ones.
std::vector<const Command*> pagedChildren(const HelpModel& m) {
    std::vector<const Command*> out;
    for (const ChildRow& child : m.children)
        if (!child.command->hidden) out.push_back(child.command);
    return out;
}

// One flag as a tagged paragraph.
std::string flagItem(const FlagRow& f) {
    std::string tag = f.shorthand ? bold(std::string("-") + f.shorthand) + ", " : "";
    tag += bold("--" + f.name);
    if (!f.valueName.empty()) tag += " \\fI" + manEscape(f.valueName) + "\\fR";
    return ".TP\n" + tag + "\n" + textLines(f.usage);
}

std::string synopsis(const HelpModel& m, const std::vector<const Command*>& children) {
    const Command& c = *m.command;
    std::vector<std::string> lines;
    if (c.runnable()) lines.push_back(bold(m.usePath) + manEscape(m.useRest));
    if (!children.empty()) lines.push_back(bold(c.path()) + " [command]");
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
            // An invalid or truncated sequence stands for U+FFFD and takes
            // one byte.
            const base::Decoded d = base::decodeUtf8(std::string_view(text).substr(i));
            const char32_t cp = d.len == 0 ? 0xFFFD : d.cp;
            i += d.len == 0 ? 1 : d.len;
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
    // A tree with the built-ins gives every command its help flag, as a run
    // of the command does.
    const HelpModel m = helpModel(c.root().withBuiltIns ? withHelpFlag(c) : FlagSet(c));
    const std::vector<const Command*> children = pagedChildren(m);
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
    s += "\n.SH NAME\n" + wrap(nameLine) + "\n.SH SYNOPSIS\n" + synopsis(m, children);

    const std::string description = c.longDesc.empty() ? c.shortDesc : c.longDesc.str();
    if (!isBlank(description) || !c.aliases.empty()) {
        s += ".SH DESCRIPTION\n" + paragraphs(description);
        if (!c.aliases.empty()) {
            std::string names;
            for (const std::string& a : c.aliases) names += (names.empty() ? "" : ", ") + bold(a);
            s += ".PP\nAliases: " + names + ".\n";
        }
    }

    if (!m.localFlags.empty() || !m.inheritedFlags.empty()) {
        s += ".SH OPTIONS\n";
        for (const FlagRow& f : m.localFlags) s += flagItem(f);
        if (!m.inheritedFlags.empty()) {
            s += ".SS \"Global options\"\n";
            for (const FlagRow& f : m.inheritedFlags) s += flagItem(f);
        }
    }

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
        const std::vector<const Command*> children = pagedChildren(helpModel(FlagSet(*c)));
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return pages;
}

}  // namespace cli
