// Feeds arbitrary bytes to the readers of the AUR's RPC answers. Every input
// must give packages or an error, never both, and never a crash or an
// exception; every package's name and base must be valid package names; an
// error must be one line that a terminal cannot act on (all it shows of the
// answer is quoted).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cmd/pkgname.hpp"
#include "cmd/rpc.hpp"

namespace {

void checkError(const std::optional<std::string>& error, bool empty) {
    if (!error) return;
    if (!empty || error->empty()) std::abort();
    for (unsigned char c : *error)
        if (c < ' ' || c == 0x7f) std::abort();
}

void checkFound(const cmd::rpc::Found& p) {
    if (cmd::packageNameProblem(p.name) || cmd::packageNameProblem(p.base)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const auto info = cmd::rpc::readInfo(answer);
    checkError(info.error, info.value.empty());
    for (const auto& p : info.value) checkFound(p);
    const auto search = cmd::rpc::readSearch(answer);
    checkError(search.error, search.value.empty());
    for (const auto& p : search.value) checkFound(p);
    return 0;
}
