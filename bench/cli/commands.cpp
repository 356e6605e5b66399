/*
 * Turns the command line into one command call and an exit status. runCommand first answers the
 * help and version forms, then looks the first argument up in the command table and passes the
 * arguments after it to the row's handler. Handlers report trouble by throwing, and the catch
 * clauses here translate each kind of exception into a message on err and a status. Requested help
 * goes to out, while usage shown because of a mistake goes to err.
 */
#include "commands.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <string>

#include "build_info.h"
#include "command_table.h"
#include "inputs_options.h"

namespace bench {

namespace {

const Command* findCommand(const std::string& name) {
    for (const Command& command : commandTable())
        if (name == command.name) return &command;
    return nullptr;
}

// Decides whether a command's help ends with the shared input options. It goes by name, so another
// command that calls takeInputOption has to be added here.
bool takesInputs(const Command& command) { return std::string(command.name) == "frame" || std::string(command.name) == "render"; }

void usage(std::ostream& out) {
    out << "usage: bench COMMAND [ARGS]\n       bench help COMMAND    (or bench COMMAND --help)\n"
           "       bench --version\n\ncommands:\n";
    bool render = false;
    for (const Command& command : commandTable()) {
        out << "  " << command.synopsis << "\n      " << command.summary << "\n";
        // Render has no row in the Windows build, so the heading of the inputs part is taken from
        // the rows seen here.
        render = render || std::string(command.name) == "render";
    }
#if defined(_WIN32)
    out << "\nMODULE: a .gau file. Drawing a gauge and flying a scenario are the Linux bench's: it runs the\n"
           ".gau under Wine through its gauge host process.\n";
#else
    out << "\nMODULE: a module file, the Linux build's .so (run by the gauge_host beside this bench) or the\n"
           "Windows build's .gau (run under Wine by gauge_host.exe of the win32 build; BENCH_GAUGE_HOST\n"
           "names another). Each kind runs in a process of its own, so that a module that crashes, aborts or\n"
           "hangs is named and fails the command. BENCH_IN_PROCESS=1 loads a .so into the bench's own process\n"
           "instead, for a profiler, sanitizers over the modules or gdb. After a .gau, Wine's server and\n"
           "session stay 60 s for the next run (BENCH_WINE_LINGER_S=S; 0 leaves it to Wine).\n";
#endif
    out << "\ninputs for frame" << (render ? " and render" : "") << ":\n" << inputOptionsHelp();
}

void commandUsage(const Command& command, std::ostream& out) {
    out << "usage: bench " << command.synopsis << "\n\n" << command.summary << ".\n";
    if (command.details) out << "\n" << command.details;
    if (takesInputs(command)) out << "\ninputs:\n" << inputOptionsHelp();
}

}  // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
        usage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version" || args[0] == "version") {
        out << "bench " << kBenchVersion << " (commit " << kBenchCommit << ")\n";
        return 0;
    }
    if (args[0] == "help") {
        // args[1] exists here, since help alone was answered above.
        if (const Command* command = findCommand(args[1]); command != nullptr && args.size() == 2) {
            commandUsage(*command, out);
            return 0;
        }
        err << "bench help: no command '" << args[1] << "'\n";
        usage(err);
        return 2;
    }
    const Command* command = findCommand(args[0]);
    if (command == nullptr) {
        err << "bench: unknown command '" << args[0] << "'\n";
        usage(err);
        return 2;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Looked for in any position and before the handler runs, so bench run x.json --help prints
    // help and flies nothing.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end() || std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
        commandUsage(*command, out);
        return 0;
    }
    // The order of the clauses matters: CommandExit is a std::runtime_error, and below the
    // std::exception clause its own code would be lost and 1 returned.
    try {
        return command->run(rest, out);
    } catch (const NothingToShow& e) {
        // An empty result is explained on err and still counts as success.
        err << "bench " << command->name << ": " << e.what() << "\n";
        return 0;
    } catch (const UsageError& e) {
        err << "bench " << command->name << ": " << e.what() << "\n" << "(bench help " << command->name << " shows its usage)\n";
        return 2;
    } catch (const CommandExit& e) {
        err << "bench " << command->name << ": " << e.what() << "\n";
        return e.exitCode();
    } catch (const std::exception& e) {
        err << "bench " << command->name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bench
