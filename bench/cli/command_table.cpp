#include "command_table.h"

#include "commands.h"

namespace bench {

#if !defined(_WIN32)
int renderCommand(const std::vector<std::string>& args, std::ostream& out);  // render_command.cpp
int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out);  // run_command.cpp
int compareCommand(const std::vector<std::string>& args, std::ostream& out);  // compare_command.cpp
int serveCommand(const std::vector<std::string>& args, std::ostream& out);  // serve_command.cpp
#endif

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        {"frame", "frame MODULE [INPUTS]", "load a module, run update passes and print the display model as JSON lines", frameCommand},
        {"gauges", "gauges MODULE", "list the gauges a module declares", gaugesCommand},
        {"areas", "areas MODULE [GAUGE]", "list a gauge's mouse areas", areasCommand},
        {"resources", "resources MODULE", "list a module's bitmaps with their sizes", resourcesCommand},
#if !defined(_WIN32)
        {"render", "render MODULE [INPUTS] -o FILE.png [--scale S] [--size WxH]", "drive a gauge like frame and draw it to a PNG", renderCommand},
        {"run", "run [SCENARIO.json] [--out DIR] [--panel panel.cfg] [--gauges DIR] [--force] [--no-images] [--frame-every S] [--trace-every S] [--jobs N]", "fly a scenario (built-in default without a file) in fast time; write panel.png, contact_sheet.png, frames/, animation.gif, trace.csv and plot.png, the pictures drawn on N threads (default: one a processor)", runScenarioCommand},
        {"compare", "compare A.png B.png [--diff OUT.png] [--gauge MODULE|NAME] [--threshold N]", "count the pixels that differ (inside and outside the gauge's text boxes with --gauge), write a diff picture; exit 0 identical, 1 different, 2 not comparable", compareCommand},
        {"serve", "serve [SCENARIO.json] [--panel panel.cfg] [--gauges DIR] [--port N] [--paused]", "fly a scenario live and serve the bench's page and JSON API on 127.0.0.1 (port 0 or none: a free one); prints the address first", serveCommand},
#endif
    };
    return table;
}

}  // namespace bench
