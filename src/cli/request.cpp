#include "cli/request.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "cli/candidates.hpp"
#include "cli/destination.hpp"
#include "cli/flags.hpp"
#include "cli/invocation.hpp"
#include "cli/lookup.hpp"

namespace cli {

std::string envName(const std::string& program, const std::string& suffix) {
    std::string name;
    name.reserve(program.size() + 1 + suffix.size());
    name += program;
    name += '_';
    name += suffix;
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) ch = '_';
    }
    return name;
}

namespace {

constexpr std::string_view kActiveHelpMarker = "_activeHelp_ ";

// Framework-wide fallbacks of the program's own completion variables, shared
// by every program built on this framework.
constexpr const char* kFrameworkPrefix = "CLI";

// Reports an error met while answering: on standard error, where the scripts
// never read it, and appended to the log named by BASH_COMP_DEBUG_FILE, the
// file that the scripts log to as well. A log that cannot be written fails
// the request before any of the answer is written: it would leave the log
// torn.
std::optional<Error> reportError(const Command& request, const std::string& message, Io& io) {
    const std::string line = "[Debug] [Error] " + message + "\n";
    errorOutput(request, io) << line;
    const std::string path = io.variable("BASH_COMP_DEBUG_FILE");
    if (path.empty() || !io.appendFile) return std::nullopt;
    if (std::optional<std::string> reason = io.appendFile(path, line))
        return Error{"write " + path + ": " + *reason, Error::Report::MessageOnly};
    return std::nullopt;
}

void writeAnswer(const Invocation& run, const Completions& answer, Io& io) {
    const Command& request = *run.command;
    const std::string program = run.root().name();
    // A setting is only looked up where it could change a line.
    const auto any = [&answer](auto holds) {
        return std::any_of(answer.candidates.begin(), answer.candidates.end(), holds);
    };
    const bool described = any([](std::string_view c) { return c.find('\t') != c.npos; });
    const bool marked = any([](std::string_view c) { return c.starts_with(kActiveHelpMarker); });
    bool descriptions = run.calledAs != kRequestNoDescName;
    if (described && descriptions && run.calledAs == kRequestName) {
        std::string setting = io.variable(envName(program, "COMPLETION_DESCRIPTIONS"));
        if (setting.empty())
            setting = io.variable(envName(kFrameworkPrefix, "COMPLETION_DESCRIPTIONS"));
        descriptions = parseBool(setting) != false;
    }
    const bool activeHelp =
        !marked || (io.variable(envName(kFrameworkPrefix, "ACTIVE_HELP")) != "0" &&
                    io.variable(envName(program, "ACTIVE_HELP")) != "0");

    Output& out = helpOutput(request, io);
    std::string text;
    std::size_t size = 8;
    for (const std::string& candidate : answer.candidates) size += candidate.size() + 1;
    text.reserve(size);
    for (const std::string& candidate : answer.candidates) {
        std::string_view line = candidate;
        if (!activeHelp && line.starts_with(kActiveHelpMarker)) continue;
        if (!descriptions) line = line.substr(0, line.find('\t'));
        line = line.substr(0, line.find('\n'));
        text += base::trimSpace(line);
        text += '\n';
    }
    text += ':';
    text += std::to_string(static_cast<unsigned>(answer.directive));
    text += '\n';
    out << text;
    out.flush();
    // One write for the whole line: standard error is unbuffered.
    const std::string names = directiveNames(answer.directive);
    constexpr std::string_view kEnded = "Completion ended with directive: ";
    std::string ended;
    ended.reserve(kEnded.size() + names.size() + 1);
    ended += kEnded;
    ended += names;
    ended += '\n';
    errorOutput(request, io) << ended;
}

constexpr const char* kRequestUse = "__complete [command-line]";
static_assert(std::string_view(kRequestUse).starts_with(kRequestName),
              "the line names the command");

constexpr std::string_view kRequestLong =
    "__complete is a special command that is used by the shell completion logic\n"
    "to request completion choices for the specified command-line.";
static_assert(kRequestLong.starts_with(kRequestName), "the text names the command");

std::unique_ptr<Command> newRequestCommand() {
    auto c = std::make_unique<Command>();
    c->use = kRequestUse;
    c->aliases.emplace_back(kRequestNoDescName);
    c->shortDesc = "Request shell completion choices for the specified command-line";
    c->longDesc = HelpText::fromTemplate(kRequestLong, {});
    c->hidden = true;
    c->disableFlagParsing = true;
    c->disableFlagsInUseLine = true;
    c->argsCheck = [](const Command&, const Args& a) -> std::optional<Error> {
        if (!a.empty()) return std::nullopt;
        return Error{"requires at least 1 arg(s), only received 0"};
    };
    c->action = [](const Invocation& run, Io& io) -> std::optional<Error> {
        CompletionResult result = complete(run, run.args);
        if (result.error)
            if (auto e = reportError(*run.command, *result.error, io)) return e;
        writeAnswer(run, result.completions, io);
        return std::nullopt;
    };
    return c;
}

}  // namespace

std::unique_ptr<Command> requestFor(const Command& root, const Args& args) {
    // The request has no children, so a line leads to it exactly when its
    // first command word selects it at the root, where it comes after every
    // child of the tree; a line that does not name it gets none built.
    const std::optional<std::size_t> at = firstCommandWord(root, args);
    if (!at || (args[*at] != kRequestName && args[*at] != kRequestNoDescName)) return nullptr;
    if (root.findChild(args[*at])) return nullptr;
    std::unique_ptr<Command> request = newRequestCommand();
    request->placeBelow(root);
    return request;
}

}  // namespace cli
