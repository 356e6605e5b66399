#include "command_table.h"

#include "commands.h"

namespace bench {

#if !defined(_WIN32)
int renderCommand(const std::vector<std::string>& args, std::ostream& out);  // render_command.cpp
#endif

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        {"frame", "frame MODULE [INPUTS]", "load a module, run update passes and print the display model as JSON lines", frameCommand},
        {"gauges", "gauges MODULE", "list the gauges a module declares", gaugesCommand},
        {"areas", "areas MODULE [GAUGE]", "list a gauge's mouse areas", areasCommand},
        {"resources", "resources MODULE", "list a module's bitmaps with their sizes", resourcesCommand},
#if !defined(_WIN32)
        {"render", "render MODULE [INPUTS] -o FILE.png [--scale S] [--size WxH]", "drive a gauge like frame and draw it to a PNG", renderCommand},
#endif
    };
    return table;
}

}  // namespace bench
