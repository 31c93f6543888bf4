// A program for the binary check to look at: what it needs is decided by how
// tests/elf/CMakeLists.txt links it.
int main() {
    return 0;
}
