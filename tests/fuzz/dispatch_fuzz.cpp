// Feeds arbitrary argument lists to velk's dispatcher in-process. The input
// is split at NUL bytes into words. Every run must end with status 0 or 1, a
// failure must be reported on the error stream as "Error: ..." (a package
// action's own failure in the action's own words), a completion
// request that succeeds must end its answer with the directive line
// ":<digits>", and the same words dispatched again on the same tree must
// print exactly what the first run printed.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/dispatch.hpp"
#include "cmd/commands.hpp"
#include "support/ostream_output.hpp"

namespace {

struct Run {
    std::string out, err;
    bool failed = false;
    bool actionsOwn = false;  // a failure the action has told of itself
};

Run dispatch(const cli::Command& root, const cli::Args& args) {
    support::Captured out, err;
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};
    Run r;
    const std::optional<cli::Error> failure = cli::execute(root, args, io);
    r.failed = failure.has_value();
    r.actionsOwn = failure && failure->report == cli::Error::Report::Nothing;
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The last line of `text` is ":" and one or more digits.
bool endsWithDirective(const std::string& text) {
    if (text.empty() || text.back() != '\n') return false;
    const size_t start = text.find_last_of('\n', text.size() - 2);
    const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
    if (last.size() < 3 || last[0] != ':') return false;
    for (size_t i = 1; i + 1 < last.size(); ++i)
        if (last[i] < '0' || last[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The package actions must never reach a real tool: with an empty PATH
    // every tool is "not found" before anything is spawned.
    setenv("PATH", "", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::Args args;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(word);

    const auto root = cmd::commandTree();
    const Run first = dispatch(*root, args);
    if (first.failed && (first.actionsOwn ? first.err.empty() : first.err.rfind("Error: ", 0) != 0))
        std::abort();
    const bool request =
        !args.empty() && (args[0] == "__complete" || args[0] == "__completeNoDesc");
    if (request && !first.failed && !endsWithDirective(first.out)) std::abort();

    const Run second = dispatch(*root, args);
    if (second.failed != first.failed || second.out != first.out || second.err != first.err)
        std::abort();
    return 0;
}
