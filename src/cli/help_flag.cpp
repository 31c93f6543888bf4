/*
 * Makes a command's help flag on demand and joins it to the command's flags in a new set, leaving
 * the tree unchanged.
 */
#include "cli/help_flag.hpp"

namespace cli {

std::optional<Flag> helpFlagFor(const Command& c) {
    if (findFlag(c, "help")) return std::nullopt;
    const std::string_view name = c.nameView();
    const std::string_view subject = name.empty() ? "this command" : name;
    Flag f;
    f.name = "help";
    f.shorthand = findShorthand(c, 'h') ? 0 : 'h';
    // 9 is the length of "help for ".
    f.usage.reserve(9 + subject.size());
    f.usage += "help for ";
    f.usage += subject;
    return f;
}

FlagSet withHelpFlag(const Command& c) {
    return FlagSet(c, helpFlagFor(c));
}

}  // namespace cli
