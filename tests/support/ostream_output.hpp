// The framework's Output on a std::ostream, for in-process tests that collect
// what a run wrote. Only the tests use it: velk itself writes through the C
// library's streams and has no C++ stream in it.
#pragma once

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/output.hpp"

namespace support {

/// Writes into `stream`; a stream that goes bad is a failure without a reason.
class OstreamOutput : public cli::Output {
public:
    explicit OstreamOutput(std::ostream& stream) : stream_(stream) {}

    void write(std::string_view text) override {
        stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
        noteState();
    }
    void flush() override {
        stream_.flush();
        noteState();
    }
    std::optional<int> takeFailure() override {
        std::optional<int> failure = failure_;
        failure_.reset();
        stream_.clear();
        return failure;
    }

private:
    void noteState() {
        if (!stream_ && !failure_) failure_ = 0;
    }

    std::ostream& stream_;
    std::optional<int> failure_;
};

/// An Output that keeps everything written to it, read back by str().
class Captured : public OstreamOutput {
public:
    Captured() : OstreamOutput(text_) {}
    std::string str() const { return text_.str(); }
    /// Starts again with `text` as what was written.
    void str(const std::string& text) { text_.str(text); }

private:
    std::ostringstream text_;
};

}  // namespace support
