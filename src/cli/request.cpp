// The completion request: `prog __complete <words...> <partial word>`.
//
// This runs on every Tab press, so it does only what the answer needs: one
// lookup, two parses of the target's words, and a walk over its flags or
// children.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/quote.hpp"
#include "base/texts.hpp"
#include "cli/completion.hpp"
#include "cli/dispatch.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"

namespace cli {

namespace {

constexpr std::string_view kActiveHelpMarker = "_activeHelp_ ";

// Framework-wide fallbacks of the program's own completion variables, shared
// by every program built on this framework.
constexpr const char* kFrameworkPrefix = "CLI";

std::string listText(const Args& words) {
    std::string s = "[";
    for (size_t i = 0; i < words.size(); ++i) s += (i ? " " : "") + words[i];
    return s + "]";
}

std::string directiveNames(unsigned directive) {
    static constexpr std::pair<unsigned, const char*> kNames[] = {
        {kFailed, "Failed"},
        {kNoTrailingSpace, "NoTrailingSpace"},
        {kNoFileFallback, "NoFileFallback"},
        {kFileExtensionFilter, "FileExtensionFilter"},
        {kDirectoriesOnly, "DirectoriesOnly"},
        {kPreserveOrder, "PreserveOrder"},
    };
    std::string names;
    for (const auto& [bit, name] : kNames)
        if (directive & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    return names.empty() ? "Default" : names;
}

// Appends one line to the log named by BASH_COMP_DEBUG_FILE, the file that
// the scripts log to as well. A log that cannot be opened is skipped; a log
// that cannot be written ends the run, as it would leave the log torn.
void logLine(const std::string& line, Io& io) {
    const std::string path = io.getenv("BASH_COMP_DEBUG_FILE");
    if (path.empty()) return;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            close(fd);
            io.out.flush();
            io.err << "Error: write " << path << ": " << base::errnoText(err) << "\n";
            io.err.flush();
            std::exit(1);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Reports an error met while answering: on standard error, where the
// scripts never read it, and in the debug log.
void reportError(const Command& c, const std::string& message, Io& io) {
    const std::string line = "[Debug] [Error] " + message + "\n";
    errorStream(c, io) << line;
    logLine(line, io);
}

struct FlagValue {
    Flag* flag = nullptr;  // the flag whose value is being completed
    Args args;             // the words left over
    std::string toComplete;
    std::optional<std::string> unknown;  // name of a flag the target lacks
};

bool isFlagWord(const std::string& w) {
    if (w.find('=') != std::string::npos) return false;
    return (w.size() >= 3 && w.starts_with("--")) || (w.size() >= 2 && w[0] == '-' && w[1] != '-');
}

Flag* lookupForCompletion(Command& target, const std::string& name) {
    if (name.size() == 1) {
        if (Flag* f = findShorthand(target, name[0])) return f;
        for (Flag* f : inheritedFlags(target))
            if (f->shorthand == name[0]) return f;
        return nullptr;
    }
    return findFlag(target, name);
}

// Works out whether the word being completed is the value of a flag: either
// "--flag=<partial>" / "-f=<partial>", or a word after a flag that needs one.
FlagValue detectFlagValue(Command& target, const Args& args, const std::string& toComplete) {
    FlagValue fv{nullptr, args, toComplete, std::nullopt};
    if (target.disableFlagParsing) return fv;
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
    Flag* f = lookupForCompletion(target, name);
    if (!f) return FlagValue{nullptr, args, toComplete, name};
    // Every flag here is boolean: written without "=" it takes no value.
    if (!equalsForm) return FlagValue{nullptr, args, toComplete, std::nullopt};
    fv.flag = f;
    return fv;
}

void addFlagCandidates(const std::vector<Flag*>& flags, const std::string& toComplete,
                       std::vector<std::string>& out) {
    std::vector<Flag*> sorted = flags;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Flag* a, const Flag* b) { return a->name < b->name; });
    for (const Flag* f : sorted) {
        if (f->hidden || f->changed) continue;
        std::string long_ = "--" + f->name;
        if (long_.starts_with(toComplete)) out.push_back(long_ + "\t" + f->usage);
        if (f->shorthand) {
            std::string short_ = std::string("-") + f->shorthand;
            if (short_.starts_with(toComplete)) out.push_back(short_ + "\t" + f->usage);
        }
    }
}

}  // namespace

Completions complete(Command& root, const Args& args, Io& io) {
    Completions answer;
    const std::string toComplete = args.empty() ? std::string() : args.back();
    const Args preceding(args.begin(), args.empty() ? args.end() : args.end() - 1);

    Resolution found = lookup(root, preceding);
    if (found.error) {
        reportError(root, "unable to find a command for arguments: " + listText(preceding), io);
        return answer;
    }
    Command& target = *found.command;
    if (!target.disableFlagParsing) ensureHelp(target);

    FlagValue fv = detectFlagValue(target, found.args, toComplete);

    // Parsed once with an end-of-flags marker added: if that leaves more
    // positional words, the line already holds "--" and flags are over. A
    // command that parses no flags takes every word as positional.
    auto parse = [&target](const Args& words, Args& positionals) -> std::optional<Error> {
        if (!target.disableFlagParsing) return parseFlags(target, words, positionals);
        positionals = words;
        return std::nullopt;
    };
    Args withMarker = fv.args;
    withMarker.push_back("--");
    Args positionals;
    (void)parse(withMarker, positionals);
    const size_t countWithMarker = positionals.size();
    if (auto e = parse(fv.args, positionals)) {
        reportError(target,
                    "Error while parsing flags from args " + listText(fv.args) + ": " + e->message,
                    io);
        return answer;
    }
    const bool flagCompletion = countWithMarker <= positionals.size();

    if (fv.unknown && flagCompletion) {
        reportError(
            target,
            "Subcommand '" + target.name() + "' does not support flag '" + *fv.unknown + "'", io);
        return answer;
    }

    for (const Flag& f : target.flags)
        if (f.autoHelp && f.changed) return Completions{{}, kNoFileFallback};

    const bool valueWanted = fv.flag && flagCompletion;
    if (!fv.flag && flagCompletion && fv.toComplete.starts_with("-") &&
        fv.toComplete.find('=') == std::string::npos) {
        addFlagCandidates(inheritedFlags(target), fv.toComplete, answer.candidates);
        addFlagCandidates(localFlags(target), fv.toComplete, answer.candidates);
        answer.directive = answer.candidates.size() == 1 && answer.candidates[0].ends_with("=")
                               ? kNoTrailingSpace
                               : kNoFileFallback;
        return answer;
    }

    answer.directive = kDirectiveDefault;
    if (!fv.flag) {
        bool localGiven = false;
        for (const Flag& f : target.flags) localGiven |= f.changed && !f.persistent;
        if (!localGiven && positionals.empty()) {
            for (Command* child : target.sortedChildren()) {
                if (!child->available() && !child->isHelpOf(target)) continue;
                if (child->name().starts_with(fv.toComplete))
                    answer.candidates.push_back(child->name() + "\t" + child->shortDesc);
                answer.directive = kNoFileFallback;
            }
        }
    }
    // No flag of this framework has a value completer: a flag value gets no
    // candidates and keeps the directive.
    if (!valueWanted && target.argsCompleter) {
        Completions more = target.argsCompleter(target, positionals, fv.toComplete);
        answer.candidates.insert(answer.candidates.end(), more.candidates.begin(),
                                 more.candidates.end());
        answer.directive = more.directive;
    }
    return answer;
}

namespace {

bool falseText(const std::string& v) {
    return v == "0" || v == "f" || v == "F" || v == "false" || v == "False" || v == "FALSE";
}

void writeAnswer(Command& request, const Completions& answer, Io& io) {
    const std::string program = request.root().name();
    bool descriptions = request.invokedAs != kRequestNoDescName;
    if (descriptions && request.invokedAs == kRequestName) {
        std::string setting = io.getenv(envName(program, "COMPLETION_DESCRIPTIONS"));
        if (setting.empty())
            setting = io.getenv(envName(kFrameworkPrefix, "COMPLETION_DESCRIPTIONS"));
        descriptions = !falseText(setting);
    }
    const bool activeHelp = io.getenv(envName(kFrameworkPrefix, "ACTIVE_HELP")) != "0" &&
                            io.getenv(envName(program, "ACTIVE_HELP")) != "0";

    std::ostream& out = helpStream(request, io);
    std::string text;
    for (const std::string& candidate : answer.candidates) {
        std::string_view line = candidate;
        if (!activeHelp && line.starts_with(kActiveHelpMarker)) continue;
        if (!descriptions) line = line.substr(0, line.find('\t'));
        line = line.substr(0, line.find('\n'));
        text += base::trimSpace(line);
        text += '\n';
    }
    text += ":" + std::to_string(answer.directive) + "\n";
    out << text;
    out.flush();
    errorStream(request, io) << "Completion ended with directive: "
                             << directiveNames(answer.directive) << "\n";
}

std::unique_ptr<Command> newRequestCommand() {
    auto c = std::make_unique<Command>();
    c->use = std::string(kRequestName) + " [command-line]";
    c->aliases = {kRequestNoDescName};
    c->shortDesc = "Request shell completion choices for the specified command-line";
    c->longDesc = std::string(kRequestName) +
                  " is a special command that is used by the shell completion logic\n"
                  "to request completion choices for the specified command-line.";
    c->hidden = true;
    c->disableFlagParsing = true;
    c->disableFlagsInUseLine = true;
    c->argsCheck = [](const Command&, const Args& a) -> std::optional<Error> {
        if (!a.empty()) return std::nullopt;
        return Error{"requires at least 1 arg(s), only received 0"};
    };
    c->action = [](Command& self, const Args& a, Io& io) -> std::optional<Error> {
        writeAnswer(self, complete(self.root(), a, io), io);
        return std::nullopt;
    };
    return c;
}

}  // namespace

void addCompletionRequest(Command& root, const Args& args) {
    Command& request = root.addChild(newRequestCommand());
    Resolution r = lookup(root, args);
    if (r.error || r.command != &request) root.removeChild(request);
}

}  // namespace cli
