#include "cmd/commands.hpp"
#include "sys/interrupt.hpp"

// The one place that decides how velk ends.
int main(int argc, char** argv) {
    const cmd::Exit exit = cmd::Execute(argc, argv);
    sys::endBySignal(exit.signal);
    return exit.status;
}
