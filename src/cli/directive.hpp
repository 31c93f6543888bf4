// The directive that ends a completion answer: bits that tell the shell
// script how to treat the candidates. The scripts read the number, the debug
// line on standard error the names.
#pragma once

#include <string>

namespace cli {

enum class Directive : unsigned {
    Default = 0,
    Failed = 1,               ///< ignore the candidates
    NoTrailingSpace = 2,      ///< add no space after an inserted value
    NoFileFallback = 4,       ///< never fall back to file names
    FileExtensionFilter = 8,  ///< candidates are file extensions
    DirectoriesOnly = 16,     ///< complete directories only
    PreserveOrder = 32,       ///< keep the candidates' order
};

constexpr Directive operator|(Directive a, Directive b) {
    return static_cast<Directive>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// The names of the bits that are set, joined by ", " in bit order;
/// "Default" when none is.
std::string directiveNames(Directive directive);

}  // namespace cli
