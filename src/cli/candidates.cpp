#include "cli/candidates.hpp"

#include <algorithm>

#include "cli/flags.hpp"
#include "cli/help_flag.hpp"
#include "cli/lookup.hpp"

namespace cli {

namespace {

std::string listText(const Args& words) {
    std::string s = "[";
    for (size_t i = 0; i < words.size(); ++i) s += (i ? " " : "") + words[i];
    return s + "]";
}

CompletionResult failed(std::string message) {
    return CompletionResult{Completions{}, std::move(message)};
}

struct FlagValue {
    const Flag* flag = nullptr;  // the flag whose value is being completed
    Args args;                   // the words left over
    std::string toComplete;
    std::optional<std::string> unknown;  // name of a flag the target lacks
};

bool isFlagWord(const std::string& w) {
    if (w.find('=') != std::string::npos) return false;
    return (w.size() >= 3 && w.starts_with("--")) || (w.size() >= 2 && w[0] == '-' && w[1] != '-');
}

const Flag* lookupForCompletion(const FlagSet& target, const std::string& name) {
    if (name.size() == 1) {
        if (const Flag* f = target.findShorthand(name[0])) return f;
        for (const Flag* f : target.inherited())
            if (f->shorthand == name[0]) return f;
        return nullptr;
    }
    return target.find(name);
}

// Works out whether the word being completed is the value of a flag: either
// "--flag=<partial>" / "-f=<partial>", or a word after a flag that needs one.
FlagValue detectFlagValue(const FlagSet& target, const Args& args, const std::string& toComplete) {
    FlagValue fv{nullptr, args, toComplete, std::nullopt};
    if (target.command().disableFlagParsing) return fv;
    std::string name;
    bool equalsForm = false;
    if (toComplete.starts_with("-")) {
        size_t eq = toComplete.find('=');
        if (eq == std::string::npos) return fv;  // a flag name is being typed
        if (toComplete.starts_with("--"))
            name = toComplete.substr(2, eq - 2);
        else if (eq > 0)
            name = toComplete.substr(eq - 1, 1);
        fv.toComplete = toComplete.substr(eq + 1);
        equalsForm = true;
    } else if (!args.empty() && isFlagWord(args.back())) {
        const std::string& w = args.back();
        name = w.starts_with("--") ? w.substr(2) : w.substr(w.size() - 1);
        fv.args.pop_back();
    }
    // "--=<partial>" names no flag: the partial word stays what follows "=".
    if (name.empty()) return fv;
    const Flag* f = lookupForCompletion(target, name);
    if (!f) return FlagValue{nullptr, args, toComplete, name};
    // Every flag here is boolean: written without "=" it takes no value.
    if (!equalsForm) return FlagValue{nullptr, args, toComplete, std::nullopt};
    fv.flag = f;
    return fv;
}

void addFlagCandidates(const std::vector<const Flag*>& flags, const FlagValues& values,
                       const std::string& toComplete, std::vector<std::string>& out) {
    std::vector<const Flag*> sorted = flags;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Flag* a, const Flag* b) { return a->name < b->name; });
    for (const Flag* f : sorted) {
        if (f->hidden || values.isSet(*f)) continue;
        std::string long_ = "--" + f->name;
        if (long_.starts_with(toComplete)) out.push_back(candidateLine(long_, f->usage));
        if (f->shorthand) {
            std::string short_ = std::string("-") + f->shorthand;
            if (short_.starts_with(toComplete)) out.push_back(candidateLine(short_, f->usage));
        }
    }
}

}  // namespace

Completions childCompletions(const Command& c, const std::string& prefix) {
    Completions answer;
    answer.candidates.reserve(c.children().size());
    for (const Command* child : c.sortedChildren()) {
        if (!child->available() && !child->isHelpOf(c)) continue;
        const std::string_view name = child->nameView();
        if (name.starts_with(prefix))
            answer.candidates.push_back(candidateLine(name, child->shortDesc));
        answer.directive = Directive::NoFileFallback;
    }
    return answer;
}

CompletionResult complete(const Invocation& request, const Args& args) {
    Completions answer;
    const std::string toComplete = args.empty() ? std::string() : args.back();
    const Args preceding(args.begin(), args.empty() ? args.end() : args.end() - 1);

    Resolution found = lookup(request.root(), preceding, request.request);
    if (found.error)
        return failed("unable to find a command for arguments: " + listText(preceding));
    const Command& target = *found.command;
    // The line as a run of the target would see it, so far as it is typed.
    Invocation line{&target, found.word.empty() ? target.name() : found.word,
                    {},      target.disableFlagParsing ? FlagSet(target) : withHelpFlag(target),
                    {},      request.request};
    const FlagSet& flags = line.flags;

    FlagValue fv = detectFlagValue(flags, found.args, toComplete);

    // Parsed once with an end-of-flags marker added: if that leaves more
    // positional words, the line already holds "--" and flags are over. A
    // command that parses no flags takes every word as positional.
    auto parse = [&](const Args& words, Args& positionals,
                     FlagValues& values) -> std::optional<Error> {
        if (!target.disableFlagParsing) return parseFlags(flags, words, positionals, values);
        positionals = words;
        return std::nullopt;
    };
    Args withMarker = fv.args;
    withMarker.push_back("--");
    Args& positionals = line.args;
    FlagValues scratch;
    (void)parse(withMarker, positionals, scratch);
    const size_t countWithMarker = positionals.size();
    if (auto e = parse(fv.args, positionals, line.values))
        return failed("Error while parsing flags from args " + listText(fv.args) + ": " +
                      e->message);
    const bool flagCompletion = countWithMarker <= positionals.size();

    if (fv.unknown && flagCompletion)
        return failed("Subcommand '" + target.name() + "' does not support flag '" + *fv.unknown +
                      "'");

    if (flags.help() && line.values.isSet(*flags.help()))
        return CompletionResult{{{}, Directive::NoFileFallback}, std::nullopt};

    const bool valueWanted = fv.flag && flagCompletion;
    if (!fv.flag && flagCompletion && fv.toComplete.starts_with("-") &&
        fv.toComplete.find('=') == std::string::npos) {
        addFlagCandidates(flags.inherited(), line.values, fv.toComplete, answer.candidates);
        addFlagCandidates(flags.local(), line.values, fv.toComplete, answer.candidates);
        answer.directive = answer.candidates.size() == 1 && answer.candidates[0].ends_with("=")
                               ? Directive::NoTrailingSpace
                               : Directive::NoFileFallback;
        return CompletionResult{answer, std::nullopt};
    }

    answer.directive = Directive::Default;
    if (!fv.flag) {
        // The help flag, the one local flag the tree does not hold, was
        // handled above.
        bool localGiven = false;
        for (const Flag& f : target.flags()) localGiven |= line.values.isSet(f) && !f.persistent;
        if (!localGiven && positionals.empty()) answer = childCompletions(target, fv.toComplete);
    }
    // No flag of this framework has a value completer: a flag value gets no
    // candidates and keeps the directive.
    if (!valueWanted && target.argsCompleter) {
        Completions more = target.argsCompleter(line, fv.toComplete);
        answer.candidates.insert(answer.candidates.end(), more.candidates.begin(),
                                 more.candidates.end());
        answer.directive = more.directive;
    }
    return CompletionResult{answer, std::nullopt};
}

}  // namespace cli
