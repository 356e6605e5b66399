#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace bench {

// Runs one bench command; returns the process exit code (0 ok, 1 failure, 2 usage).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int frameCommand(const std::vector<std::string>& args, std::ostream& out);
int gaugesCommand(const std::vector<std::string>& args, std::ostream& out);
int areasCommand(const std::vector<std::string>& args, std::ostream& out);
int resourcesCommand(const std::vector<std::string>& args, std::ostream& out);
int tokensCommand(const std::vector<std::string>& args, std::ostream& out);

}  // namespace bench
