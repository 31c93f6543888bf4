// Where a command's text goes, looked up when it is written: the nearest
// destination set on the command or an ancestor, else the run's Io. Help text
// and a completion answer go to the output destination (else standard
// output); a usage text written on its own goes there too (else standard
// error); errors go to the error destination (else standard error).
#pragma once

#include <ostream>

#include "cli/command.hpp"

namespace cli {

std::ostream& helpStream(const Command& c, Io& io);
std::ostream& usageStream(const Command& c, Io& io);
std::ostream& errorStream(const Command& c, Io& io);

}  // namespace cli
