#include "cli/destination.hpp"

#include <string>

#include "base/os_texts.hpp"

namespace cli {

namespace {

// The member pointer picks `out` or `err`, so one walk serves both.
Output* nearest(const Command& c, Output* Command::*destination) {
    for (const Command* p = &c; p; p = p->parent())
        if (p->*destination) return p->*destination;
    return nullptr;
}

}  // namespace

Output& helpOutput(const Command& c, Io& io) {
    Output* set = nearest(c, &Command::out);
    return set ? *set : io.out;
}

Output& usageOutput(const Command& c, Io& io) {
    Output* set = nearest(c, &Command::out);
    return set ? *set : io.err;
}

Output& errorOutput(const Command& c, Io& io) {
    Output* set = nearest(c, &Command::err);
    return set ? *set : io.err;
}

std::optional<Error> writeWhole(Output& out, std::string_view text, std::string_view what,
                                Error::Report report) {
    (void)out.takeFailure();
    out << text;
    out.flush();
    const std::optional<int> reason = out.takeFailure();
    if (!reason) return std::nullopt;
    std::string message = "failed to write ";
    message += what;
    if (*reason != 0) message += ": " + base::errnoText(*reason);
    return Error{message, report};
}

}  // namespace cli
