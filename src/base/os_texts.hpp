// Fixed English texts for signals and errno values. strsignal() and
// strerror() follow the locale; velk's messages must not, so the texts live
// here, the same on every machine.
#pragma once

#include <string>

namespace base {

/// The lower-case, locale-independent name of a signal, as in
/// "signal: <name>": 2 -> "interrupt", 9 -> "killed", ... and "signal N" for
/// numbers without a name.
std::string signalName(int sig);

/// The English, locale-independent reason for an errno value, with the first
/// letter lower-cased where the second is lower case: EACCES ->
/// "permission denied". Unknown values give "errno N".
std::string errnoText(int err);

}  // namespace base
