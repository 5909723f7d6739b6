// Stands in for pimhost.exe when Wine ends it before it finishes: it exits with the status
// given (the last word), as Wine may report it, without writing a status of its own.
#include <cstdlib>

int main(int argc, char** argv) { return argc > 1 ? std::atoi(argv[argc - 1]) : 0; }
