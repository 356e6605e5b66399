#include "command_table.h"

#include "commands.h"

namespace bench {

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        {"frame", "frame MODULE [INPUTS]", "load a module, run update passes and print the display model as JSON lines", frameCommand},
        {"gauges", "gauges MODULE", "list the gauges a module declares", gaugesCommand},
        {"resources", "resources MODULE", "list a module's bitmaps with their sizes", resourcesCommand},
    };
    return table;
}

}  // namespace bench
