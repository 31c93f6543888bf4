/*
 * Decides which flags a command accepts and reads a line's words against them. A command's own
 * flags come first, then its ancestors' persistent ones, nearest first, and the first holder of a
 * name hides later ones. parseFlags sorts the words into positionals, long flags and shorthand
 * groups; the latter two look flags up in the FlagSet and store results in FlagValues. Flags are
 * handled by address throughout, so the tree and the FlagSet must outlive the pointers and values
 * taken from them.
 */
#include "cli/flags.hpp"

#include <utility>

#include "base/quote.hpp"

namespace cli {

std::vector<const Flag*> localFlags(const Command& c) {
    std::vector<const Flag*> set;
    set.reserve(c.flags().size());
    for (const Flag& f : c.flags()) set.push_back(&f);
    return set;
}

namespace {

bool hasName(const std::vector<const Flag*>& set, std::string_view name) {
    for (const Flag* f : set)
        if (f->name == name) return true;
    return false;
}

}  // namespace

std::vector<const Flag*> effectiveFlags(const Command& c) {
    std::vector<const Flag*> set = localFlags(c);
    for (const Command* a = c.parent(); a; a = a->parent())
        for (const Flag& f : a->flags())
            if (f.persistent && !hasName(set, f.name)) set.push_back(&f);
    return set;
}

std::vector<const Flag*> inheritedFlags(const Command& c) {
    // Two lists are kept because the command's own names must block an ancestor's flag without
    // appearing in the result.
    std::vector<const Flag*> own = localFlags(c);
    std::vector<const Flag*> set;
    for (const Command* a = c.parent(); a; a = a->parent())
        for (const Flag& f : a->flags())
            if (f.persistent && !hasName(own, f.name) && !hasName(set, f.name)) set.push_back(&f);
    return set;
}

namespace {

// Whether a flag that comes before the ancestor's flag `f` in the effective
// set of `c`, or is left out of it for its name, has f's name: then f is left
// out too.
bool nameTakenBefore(const Command& c, const Flag& f) {
    for (const Flag& own : c.flags())
        if (own.name == f.name) return true;
    for (const Command* p = c.parent(); p; p = p->parent())
        for (const Flag& earlier : p->flags()) {
            // Compared by address, since the names may be equal: reaching `f` itself shows that
            // nothing before it took its name.
            if (&earlier == &f) return false;
            if (earlier.persistent && earlier.name == f.name) return true;
        }
    return false;
}

// The first flag of the effective set of `c` that `matches`, found in the
// set's order without building it: lookups run on every word of a line.
template <class Matches>
const Flag* findEffective(const Command& c, Matches matches) {
    for (const Flag& f : c.flags())
        if (matches(f)) return &f;
    // The name test matters for shorthands. If the command defines "verbose" without a letter and
    // the root has a persistent "verbose" with 'v', `-v` is not found here, because the root's
    // flag is hidden by its name.
    for (const Command* a = c.parent(); a; a = a->parent())
        for (const Flag& f : a->flags())
            if (f.persistent && matches(f) && !nameTakenBefore(c, f)) return &f;
    return nullptr;
}

}  // namespace

const Flag* findFlag(const Command& c, std::string_view name) {
    return findEffective(c, [name](const Flag& f) { return f.name == name; });
}

const Flag* findShorthand(const Command& c, char shorthand) {
    // Zero marks a flag without a shorthand, so without this test a lookup of 0 would return the
    // first such flag.
    if (shorthand == 0) return nullptr;
    return findEffective(c, [shorthand](const Flag& f) { return f.shorthand == shorthand; });
}

const Flag* FlagSet::find(std::string_view name) const {
    // The tree's flags are asked first, so the run's help flag is found only under a name that
    // none of them holds.
    if (const Flag* f = findFlag(*command_, name)) return f;
    return help_ && help_->name == name ? help() : nullptr;
}

const Flag* FlagSet::findShorthand(char shorthand) const {
    // The `cli::` is needed: inside the class the plain name means this member, which hides the
    // free function.
    if (const Flag* f = cli::findShorthand(*command_, shorthand)) return f;
    return help_ && shorthand != 0 && help_->shorthand == shorthand ? help() : nullptr;
}

std::vector<const Flag*> FlagSet::local() const {
    std::vector<const Flag*> set = localFlags(*command_);
    if (help_) set.push_back(help());
    return set;
}

bool FlagValues::value(const Flag& f) const {
    for (const auto& [flag, value] : assigned_)
        if (flag == &f) return value;
    return f.defaultValue;
}

bool FlagValues::isSet(const Flag& f) const {
    for (const auto& entry : assigned_)
        if (entry.first == &f) return true;
    return false;
}

// The last assignment wins and a flag has at most one entry: `-t -t=false` leaves false.
void FlagValues::assign(const Flag& f, bool value) {
    for (auto& entry : assigned_)
        if (entry.first == &f) {
            entry.second = value;
            return;
        }
    assigned_.emplace_back(&f, value);
}

std::optional<bool> parseBool(std::string_view text) {
    if (text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" ||
        text == "True")
        return true;
    if (text == "0" || text == "f" || text == "F" || text == "false" || text == "FALSE" ||
        text == "False")
        return false;
    return std::nullopt;
}

bool takesValue(const Command& c, std::string_view word) {
    // Only a flag word without "=" can: "--name", or "-x" alone.
    if (word.size() < 2 || word[0] != '-') return false;
    if (word[1] == '-') {
        const std::string_view name = word.substr(2);
        return name.find('=') == std::string_view::npos && findFlag(c, name) == nullptr;
    }
    // The size test leaves out groups: with no flag x defined, "-x" gives true and "-xy" false.
    return word.size() == 2 && word[1] != '=' && findShorthand(c, word[1]) == nullptr;
}

namespace {

// Names the conversion step in the cause of an invalid-value error, the way
// a caller would see it: "cli::parseBool: parsing "x": invalid syntax".
constexpr std::string_view kParseBoolName = "cli::parseBool";

// Gives "-t, --toggle" for a flag with a shorthand and "--toggle" for one without.
std::string displayName(const Flag& f) {
    std::string name = "--" + f.name;
    if (f.shorthand) name = std::string("-") + f.shorthand + ", " + name;
    return name;
}

std::optional<Error> assign(const Flag& f, std::string_view text, FlagValues& values) {
    std::optional<bool> v = parseBool(text);
    // A text that is not a boolean leaves `values` as it was, so an earlier value of the flag
    // stays.
    if (!v) {
        std::string cause =
            std::string(kParseBoolName) + ": parsing " + base::quote(text) + ": invalid syntax";
        return Error{"invalid argument " + base::quote(text) + " for " +
                     base::quote(displayName(f)) + " flag: " + cause};
    }
    values.assign(f, *v);
    return std::nullopt;
}

// Needs a word that starts with "--" and has at least one more character; parseFlags handles the
// bare "--" before it calls this, so body[0] exists.
std::optional<Error> parseLong(const FlagSet& set, const std::string& word, FlagValues& values) {
    std::string_view body = std::string_view(word).substr(2);
    if (body[0] == '-' || body[0] == '=') return Error{"bad flag syntax: " + word};
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    const Flag* f = set.find(name);
    if (!f) return Error{"unknown flag: --" + std::string(name)};
    // A flag without "=" means true, whereas "--name=" passes an empty text, which parseBool
    // rejects. The split is at the first "=", so "--name=a=b" has the value "a=b".
    return assign(*f, eq == std::string_view::npos ? "true" : body.substr(eq + 1), values);
}

std::optional<Error> parseShorthands(const FlagSet& set, const std::string& word,
                                     FlagValues& values) {
    std::string_view letters = std::string_view(word).substr(1);
    for (size_t i = 0; i < letters.size(); ++i) {
        const Flag* f = set.findShorthand(letters[i]);
        // The message shows the group from the unknown letter on: for "-azb" with z undefined it
        // ends in "-zb". Letters before it have been assigned by then.
        if (!f)
            return Error{"unknown shorthand flag: " +
                         base::quoteByte(static_cast<unsigned char>(letters[i])) + " in -" +
                         std::string(letters.substr(i))};
        // A value belongs to the letter right before "=" and ends the group: "-ab=false" sets a to
        // true, then b to false. The size test asks for at least one character after the "=".
        if (letters.size() - i > 2 && letters[i + 1] == '=')
            return assign(*f, letters.substr(i + 2), values);
        if (auto e = assign(*f, "true", values)) return e;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Error> parseFlags(const FlagSet& set, const Args& words, Args& positionals,
                                FlagValues& values) {
    // `words` and `positionals` must be different objects, as this clear comes before the words
    // are read. `values` is not cleared.
    positionals.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // An empty word and a lone "-" are ordinary arguments. This test also ensures that w[1]
        // exists in the branches below.
        if (w.empty() || w[0] != '-' || w == "-") {
            positionals.push_back(w);
        } else if (w == "--") {
            // The "--" itself is dropped and the rest is taken unparsed: `a -- --b` gives the
            // positionals "a" and "--b".
            positionals.insert(positionals.end(), words.begin() + static_cast<long>(i) + 1,
                               words.end());
            return std::nullopt;
        } else if (w[1] == '-') {
            if (auto e = parseLong(set, w, values)) return e;
        } else {
            if (auto e = parseShorthands(set, w, values)) return e;
        }
    }
    return std::nullopt;
}

}  // namespace cli
