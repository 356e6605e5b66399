// bench: our own panel host for gauge modules, on the command line.
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#endif

#include "commands.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
    // JSON lines and messages end in \n on every platform, so that outputs compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return bench::runCommand(args, std::cout, std::cerr);
}
