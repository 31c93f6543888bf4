#include "cli/dispatch.hpp"

#include <algorithm>
#include <numeric>

#include "base/quote.hpp"
#include "cli/completion.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"

namespace cli {

std::vector<std::string> commandWords(Command& c, const Args& args) {
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "--") break;
        if (takesValue(c, w)) {
            // An unknown flag is taken to carry the next word as its value;
            // with nothing but that word left, there is nothing more to find.
            if (args.size() - i - 1 <= 1) break;
            ++i;
        } else if (!w.empty() && w[0] != '-') {
            words.push_back(w);
        }
    }
    return words;
}

namespace {

// The words less the first occurrence of `word` that stands where a command
// word can: not after "--", not a flag, not the value of an unknown flag.
Args withoutCommandWord(Command& c, const Args& args, const std::string& word) {
    Args rest = args;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& w = rest[i];
        if (w == "--") break;
        if (!w.empty() && w[0] == '-') {
            if (takesValue(c, w)) ++i;
            continue;
        }
        if (w == word) {
            rest.erase(rest.begin() + static_cast<long>(i));
            break;
        }
    }
    return rest;
}

Error unknownCommand(const Command& c, const std::string& word) {
    std::string block;
    std::vector<std::string> suggestions = suggestionsFor(c, word);
    if (!suggestions.empty()) {
        block = "\n\nDid you mean this?\n";
        for (const auto& s : suggestions) block += "\t" + s + "\n";
    }
    return Error{"unknown command " + base::quote(word) + " for " + base::quote(c.path()) + block};
}

}  // namespace

Resolution lookup(Command& root, const Args& args) {
    Resolution r{&root, args, std::nullopt};
    for (;;) {
        std::vector<std::string> words = commandWords(*r.command, r.args);
        if (words.empty()) break;
        Command* child = r.command->findChild(words.front());
        if (!child) break;
        r.args = withoutCommandWord(*r.command, r.args, words.front());
        child->invokedAs = words.front();
        r.command = child;
    }
    Command& c = *r.command;
    if (!c.argsCheck && !c.parent() && !c.children().empty()) {
        std::vector<std::string> words = commandWords(c, r.args);
        if (!words.empty()) r.error = unknownCommand(c, words.front());
    }
    return r;
}

size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> suggestionsFor(const Command& c, const std::string& word) {
    constexpr size_t kDistance = 2;
    std::vector<std::string> found;
    const std::string typed = base::toLower(word);
    for (const auto& child : c.children()) {
        if (!child->available()) continue;
        const std::string name = base::toLower(child->name());
        if (editDistance(typed, name) <= kDistance || name.starts_with(typed))
            found.push_back(child->name());
    }
    return found;
}

namespace {

void report(Command& c, const Error& e, Io& io) {
    errorStream(c, io) << "Error: " << e.message << "\n";
    usageStream(c, io) << usageText(c) << "\n";
}

std::optional<Error> runCommand(Command& c, const Args& args, Io& io) {
    ensureHelp(c);
    Args positionals;
    bool helpRequested = false;
    if (c.disableFlagParsing) {
        positionals = args;
    } else {
        if (auto e = parseFlags(c, args, positionals)) return e;
        Flag* help = findFlag(c, "help");
        helpRequested = help && help->value;
    }
    if (helpRequested || !c.runnable()) {
        showHelp(c, io);
        return std::nullopt;
    }
    if (c.argsCheck)
        if (auto e = c.argsCheck(c, positionals)) return e;
    return c.action(c, positionals, io);
}

}  // namespace

std::optional<Error> execute(Command& root, const Args& args, Io& io) {
    addHelpCommand(root);
    addCompletionRequest(root, args);
    addCompletionCommand(root, args, io);

    Resolution r = lookup(root, args);
    if (r.error) {
        errorStream(*r.command, io) << "Error: " << r.error->message << "\n"
                                    << "Run '" << r.command->path() << " --help' for usage.\n";
        return r.error;
    }
    Command& c = *r.command;
    if (c.invokedAs.empty()) c.invokedAs = c.name();
    std::optional<Error> failure = runCommand(c, r.args, io);
    if (failure) report(c, *failure, io);
    return failure;
}

}  // namespace cli
