/*
 * Writes text to C streams and keeps the reason of the first failed call until takeFailure
 * collects it and clears the stream's error mark.
 */
#include "cli/output.hpp"

#include <cerrno>

namespace cli {

void StdioOutput::note(int reason) {
    if (!failure_) failure_ = reason;
}

void StdioOutput::write(std::string_view text) {
    if (tie_) tie_->flush();
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) note(errno);
}

void StdioOutput::flush() {
    if (std::fflush(file_) != 0) note(errno);
}

std::optional<int> StdioOutput::takeFailure() {
    std::optional<int> failure = failure_;
    failure_.reset();
    std::clearerr(file_);
    return failure;
}

Output& standardOutput() {
    static StdioOutput out(stdout);
    return out;
}

Output& standardError() {
    // Calling standardOutput() here constructs it first, so it is destroyed after this object.
    static StdioOutput err(stderr, &standardOutput());
    return err;
}

}  // namespace cli
