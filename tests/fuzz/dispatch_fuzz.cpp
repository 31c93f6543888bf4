// Feeds arbitrary argument lists to velk's dispatcher in-process. The input
// is split at NUL bytes into words. Every run must end with status 0 or 1,
// and a failure must be reported on the error stream as "Error: ...".
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cmd/commands.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The package actions must never reach a real tool: with an empty PATH
    // every tool is "not found" before anything is spawned.
    setenv("PATH", "", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::Args args;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(word);

    std::ostringstream out, err;
    cli::Io io{out, err, [](const std::string&) { return std::string(); }};
    int status = cmd::run(args, io);
    if (status != 0 && status != 1) std::abort();
    if (status == 1 && err.str().rfind("Error: ", 0) != 0) std::abort();
    return 0;
}
