/*
 * Walks a command line down the tree: firstCommandWord finds the next word to try, and lookup
 * removes it from the arguments and steps to the child it names, until no word is left or none
 * matches. Whether a word is a flag's value is judged anew by the command reached. An unmatched
 * word becomes an error only at a parentless command that has children and no argument check;
 * elsewhere it stays an argument.
 */
#include "cli/lookup.hpp"

#include "base/quote.hpp"
#include "cli/flags.hpp"
#include "cli/suggest.hpp"

namespace cli {

std::optional<std::size_t> firstCommandWord(const Command& c, const Args& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "--") break;
        if (takesValue(c, w)) {
            // An unknown flag is taken to carry the next word as its value;
            // with nothing but that word left, there is nothing more to find.
            if (args.size() - i - 1 <= 1) break;
            // In "--x a install", where --x takes a value, the search goes from index 0 to index
            // 2.
            ++i;
        } else if (!w.empty() && w[0] != '-') {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

Error unknownCommand(const Command& c, const std::string& word) {
    std::string block;
    std::vector<std::string> suggestions = suggestionsFor(c, word);
    if (!suggestions.empty()) {
        block = "\n\nDid you mean this?\n";
        for (const auto& s : suggestions) block += "\t" + s + "\n";
    }
    return Error{"unknown command " + base::quote(word) + " for " + base::quote(c.path()) + block,
                 Error::Report::HelpHint};
}

}  // namespace

Resolution lookup(const Command& root, const Args& args, const Command* request) {
    Resolution r{&root, args, std::nullopt, ""};
    while (std::optional<std::size_t> at = firstCommandWord(*r.command, r.args)) {
        const std::string& word = r.args[*at];
        const Command* child = r.command->findChild(word);
        if (!child && request && r.command == &root &&
            (request->nameView() == word || request->hasAlias(word)))
            child = request;
        if (!child) break;
        // Copied before the erase, which invalidates the reference word.
        r.word = word;
        r.args.erase(r.args.begin() + static_cast<long>(*at));
        r.command = child;
    }
    const Command& c = *r.command;
    const bool hasChildren = !c.children().empty() || (request && &c == &root);
    if (!c.argsCheck && !c.parent() && hasChildren)
        if (std::optional<std::size_t> at = firstCommandWord(c, r.args))
            r.error = unknownCommand(c, r.args[*at]);
    return r;
}

}  // namespace cli
