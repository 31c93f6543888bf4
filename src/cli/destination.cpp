/*
 * Walks from a command up through its ancestors to the first `out` or `err` that is set, else
 * falls back to a stream of the run's Io.
 */
#include "cli/destination.hpp"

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

}  // namespace cli
