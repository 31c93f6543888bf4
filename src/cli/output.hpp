// Where text goes: the process's standard output and error through the C
// library's streams, or whatever a caller collects text in. The framework and
// the commands write through this interface only, so that no C++ stream (and
// none of its locale set-up) is needed to run a command.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdio>
#include <optional>
#include <string_view>

namespace cli {

/// A destination for text. Writing never throws and never stops: a
/// destination that fails keeps taking (and losing) text, and tells of the
/// failure only when asked, so that a lost help text goes unreported as it
/// would with any tool.
class Output {
public:
    virtual ~Output() = default;
    /// Writes `text` whole, or notes the failure.
    virtual void write(std::string_view text) = 0;
    /// Hands on whatever the destination holds back, or notes the failure.
    virtual void flush() = 0;
    /// The first failure noted since the last call, and clears it: the errno
    /// value it came with, or 0 when the destination gives no reason.
    virtual std::optional<int> takeFailure() = 0;

protected:
    Output() = default;
    Output(const Output&) = default;
    Output& operator=(const Output&) = default;
};

inline Output& operator<<(Output& out, std::string_view text) {
    out.write(text);
    return out;
}

inline Output& operator<<(Output& out, char ch) {
    out.write(std::string_view(&ch, 1));
    return out;
}

/// Integers in decimal; a char is a character, not a number.
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) Output& operator<<(Output& out,
                                                                              T value) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
    return out;
}

/// An Output on a C stream, which keeps its own buffering: the process's
/// standard output is line-buffered on a terminal and fully buffered
/// otherwise, its standard error unbuffered. A failure's reason is the errno
/// value of the failed call.
class StdioOutput final : public Output {
public:
    /// Writes to `file`. With `tie`, every write first flushes `tie`, so that
    /// what was written to both reaches a shared destination in order.
    explicit StdioOutput(std::FILE* file, Output* tie = nullptr) : file_(file), tie_(tie) {}

    void write(std::string_view text) override;
    void flush() override;
    std::optional<int> takeFailure() override;

private:
    void note(int reason);

    std::FILE* file_;
    Output* tie_;
    std::optional<int> failure_;
};

/// The process's standard output and standard error, the latter tied to the
/// former. What is left in them at exit is flushed by the C library.
Output& standardOutput();
Output& standardError();

}  // namespace cli
