#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// A command that stops with an exit code of its own (128 + a signal's number), saying why.
class CommandExit : public std::runtime_error {
public:
    CommandExit(int exitCode, const std::string& what) : std::runtime_error(what), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// Runs one bench command; returns the process exit code (0 ok, 1 failure, 2 usage).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int frameCommand(const std::vector<std::string>& args, std::ostream& out);
int gaugesCommand(const std::vector<std::string>& args, std::ostream& out);
int areasCommand(const std::vector<std::string>& args, std::ostream& out);
int resourcesCommand(const std::vector<std::string>& args, std::ostream& out);
int tokensCommand(const std::vector<std::string>& args, std::ostream& out);

}  // namespace bench
