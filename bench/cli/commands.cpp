#include "commands.h"

#include <exception>
#include <ostream>

#include "command_table.h"
#include "inputs_options.h"

namespace bench {

static void usage(std::ostream& out) {
    out << "usage: bench COMMAND [ARGS]\n\ncommands:\n";
    for (const Command& command : commandTable()) out << "  " << command.synopsis << "\n      " << command.summary << "\n";
    out << "\ninputs for frame and render:\n" << inputOptionsHelp();
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        usage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    for (const Command& command : commandTable()) {
        if (args[0] != command.name) continue;
        try {
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()), out);
        } catch (const UsageError& e) {
            err << "bench " << command.name << ": " << e.what() << "\n";
            return 2;
        } catch (const std::exception& e) {
            err << "bench " << command.name << ": " << e.what() << "\n";
            return 1;
        }
    }
    err << "bench: unknown command '" << args[0] << "'\n";
    usage(err);
    return 2;
}

}  // namespace bench
