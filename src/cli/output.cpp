#include "cli/output.hpp"

namespace cli {

namespace {

std::ostream* nearest(const Command& c, std::ostream* Command::*destination) {
    for (const Command* p = &c; p; p = p->parent())
        if (p->*destination) return p->*destination;
    return nullptr;
}

}  // namespace

std::ostream& helpStream(const Command& c, Io& io) {
    std::ostream* set = nearest(c, &Command::out);
    return set ? *set : io.out;
}

std::ostream& usageStream(const Command& c, Io& io) {
    std::ostream* set = nearest(c, &Command::out);
    return set ? *set : io.err;
}

std::ostream& errorStream(const Command& c, Io& io) {
    std::ostream* set = nearest(c, &Command::err);
    return set ? *set : io.err;
}

}  // namespace cli
