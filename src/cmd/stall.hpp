// No wait without end: a clone or an RPC request that makes (next to) no
// progress for a while is given up, with an error that names it.
#pragma once

#include <string>
#include <vector>

namespace cmd::stall {

/// How long a transfer may stay below kLowSpeed before it is given up, in
/// seconds; also how long a connection may take to be made.
inline constexpr int kSeconds = 30;

/// The speed, in bytes a second, below which a transfer makes no progress
/// worth waiting for. Anything the AUR sends is small: a legitimate answer
/// or clone is done long before this matters.
inline constexpr int kLowSpeed = 1024;

/// The environment changes (sys::Child::envChanges) for `git clone` over
/// HTTP(S): git's own low-speed limits, kLowSpeed for `seconds`. git's
/// configuration stays the user's; only these two variables are set, and
/// they take precedence over http.lowSpeedLimit and http.lowSpeedTime.
std::vector<std::string> gitEnvironment(int seconds = kSeconds);

}  // namespace cmd::stall
