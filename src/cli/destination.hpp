// Where a command's text goes, looked up when it is written: the nearest
// destination set on the command or an ancestor, else the run's Io. Help text
// and a completion answer go to the output destination (else standard
// output); a usage text written on its own goes there too (else standard
// error); errors go to the error destination (else standard error).
#pragma once

#include <optional>
#include <string_view>

#include "cli/command.hpp"
#include "cli/output.hpp"

namespace cli {

Output& helpOutput(const Command& c, Io& io);
Output& usageOutput(const Command& c, Io& io);
Output& errorOutput(const Command& c, Io& io);

/// Writes `text` whole to `out` and flushes it; a failure to do so (one
/// noted before is not this text's) comes back as "failed to write WHAT",
/// with the reason where there is one, reported as `report` asks.
std::optional<Error> writeWhole(Output& out, std::string_view text, std::string_view what,
                                Error::Report report);

}  // namespace cli
