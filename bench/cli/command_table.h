#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace bench {

struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(const std::vector<std::string>& args, std::ostream& out);
    const char* details = nullptr;  // the command's own options and what it prints, for bench help COMMAND
};

// Every command of the bench, one row each.
const std::vector<Command>& commandTable();

}  // namespace bench
