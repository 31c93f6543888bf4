// Flag sets, word splitting and flag errors.
//
// Every flag is boolean. Words are split GNU-style: long flags ("--name",
// "--name=value"), shorthand groups ("-t", "-tt", "-t=false"), and "--" as
// the end of flags. Flags and positional arguments may be interleaved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace cli {

/// The flags a command's words are parsed against: its own flags, then the
/// persistent flags of its ancestors (nearest first) whose names are not
/// taken yet.
std::vector<const Flag*> effectiveFlags(const Command& c);

/// The persistent flags of the ancestors, nearest first, less those whose
/// names the command itself defines.
std::vector<const Flag*> inheritedFlags(const Command& c);

/// Flags defined on the command itself.
std::vector<const Flag*> localFlags(const Command& c);

/// Looks a flag up in the command's effective set.
const Flag* findFlag(const Command& c, std::string_view name);
const Flag* findShorthand(const Command& c, char shorthand);
Flag* findFlag(Command& c, std::string_view name);
Flag* findShorthand(Command& c, char shorthand);

/// The accepted boolean texts: 1 t T true TRUE True and 0 f F false FALSE
/// False. Anything else is nullopt.
std::optional<bool> parseBool(std::string_view text);

/// Whether `word` would take the word after it as its value, judged against
/// the command's effective set as it stands. Only an undefined flag written
/// as "--name" or "-x" does: boolean flags never take a separate value.
bool takesValue(const Command& c, std::string_view word);

/// Parses `words` against the command's effective set, assigning flags and
/// collecting the positional arguments. Returns the first error; flags
/// assigned before it keep their values.
std::optional<Error> parseFlags(Command& c, const Args& words, Args& positionals);

}  // namespace cli
