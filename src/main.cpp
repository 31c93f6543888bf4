#include "cmd/commands.hpp"

int main(int argc, char** argv) {
    cmd::Execute(argc, argv);
    return 0;
}
