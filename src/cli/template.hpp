// The one template syntax of the framework's fixed texts: help texts and the
// completion scripts name their blanks as @NAME@.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

/// A blank's name (without the "@"s) and its value.
using Placeholder = std::pair<std::string_view, std::string>;

/// `text` with every "@NAME@" of `values` replaced by its value. Any other
/// "@", an unknown name included, stays as it is.
std::string fillTemplate(std::string_view text, std::span<const Placeholder> values);

}  // namespace cli
