#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "cmd/commands.hpp"
#include "sys/interrupt.hpp"

namespace {

void writeError(const char* text) {
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

// What an exception that nothing caught leaves on standard error before the
// process aborts: its what() where it has one.
[[noreturn]] void terminateAfterAnUncaughtException() noexcept {
    writeError("velk: terminate called after an uncaught exception");
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            writeError(": ");
            writeError(x.what());
        } catch (...) {
        }
    }
    writeError("\n");
    std::abort();
}

}  // namespace

// libstdc++'s default handler names the exception's type, and for that links
// in its demangler, whose tables alone are some hundred relocations that every
// start of velk applies. This definition of the handler it starts with is
// taken in place of the library's, and the demangler stays out of the binary.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = terminateAfterAnUncaughtException;
}  // namespace __cxxabiv1

// The one place that decides how velk ends.
int main(int argc, char** argv) {
    const cmd::Exit exit = cmd::Execute(argc, argv);
    sys::endBySignal(exit.signal);
    return exit.status;
}
