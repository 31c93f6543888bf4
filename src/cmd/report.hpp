// How the install's lines name what they are about; shared by resolution,
// the checks and the build so that every line says it the same way.
#pragma once

#include <string>
#include <vector>

#include "cmd/plan.hpp"

namespace cmd::aurdeps {

/// "DEP, needed by BY", or "DEP" for a name typed (`by` empty); each shown.
std::string needed(const std::string& dep, const std::string& by);
std::string needed(const Need& n);

/// The `items`, each shown (srcinfo::shown), joined by `sep`.
std::string joinShown(const std::vector<std::string>& items, const char* sep);

/// At most a few of `items`, joined as joinShown(), and how many more.
std::string fewShown(const std::vector<std::string>& items, const char* sep);

}  // namespace cmd::aurdeps
