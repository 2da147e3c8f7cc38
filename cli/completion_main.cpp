// Writes quillon-cli's bash completion script to standard output; the build
// runs it (cli/CMakeLists.txt) and installs what it writes.
#include <iostream>

#include "quillon/cli/Completion.h"

int main() {
    cli::WriteBashCompletion(std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
