// bench: our own panel host for gauge modules, on the command line.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return bench::runCommand(args, std::cout, std::cerr);
}
