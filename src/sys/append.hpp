// Appending to a file, the way a log is written.
#pragma once

#include <optional>
#include <string>

namespace sys {

/// Appends `text` to the file at `path` with one open and as many writes as
/// it takes, creating the file with mode 0644 (less the umask) where it is
/// missing. A file that cannot be opened is skipped: returns nullopt, as for
/// a full write. A write that fails returns its reason, e.g. "no space left
/// on device".
std::optional<std::string> appendToFile(const std::string& path, const std::string& text);

}  // namespace sys
