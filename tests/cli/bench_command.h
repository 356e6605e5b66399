// Running a bench command in the test's own process, with what it printed and its exit status.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/cli/commands.h"

namespace cli_test {

struct Result {
    int status = 0;
    std::string out, err;
};

inline Result bench(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = bench::runCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// A file's bytes, or nothing when it cannot be read.
inline std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace cli_test
