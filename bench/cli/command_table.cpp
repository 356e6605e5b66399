/*
 * Builds the one list that both running a command and printing help work from. Each row ties a
 * command's name to its handler, its synopsis and its help text, so runCommand finds the row by
 * name, hands the remaining arguments to the row's function pointer and returns what that gives.
 * The list is made on the first call and then shared unchanged by later callers. Under _WIN32 the
 * rows that draw, fly, compare or serve are left out together with their declarations, and such a
 * name is then answered as an unknown command.
 */
#include "command_table.h"

#include "commands.h"
#include "inputs_options.h"

namespace bench {

#if !defined(_WIN32)
// These four have no declaration in commands.h, so this block must agree with their definitions:
// with other parameters the table would refer to a function that nobody defines and the link would
// fail. The #if must match the one around their rows below.
int renderCommand(const std::vector<std::string>& args, std::ostream& out);  // render_command.cpp
int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out);  // run_command.cpp
int compareCommand(const std::vector<std::string>& args, std::ostream& out);  // compare_command.cpp
int serveCommand(const std::vector<std::string>& args, std::ostream& out);  // serve_command.cpp
#endif

// The table is a function-local static, so it is built once, on the first call, and not during
// program start; C++ guarantees that single initialization even when several threads call at the
// same time.
const std::vector<Command>& commandTable() {
#if !defined(_WIN32)
    // The run row keeps only the pointer from c_str(), so this string has to be static, built
    // before the table and never changed; an ordinary local would leave the row's details dangling
    // once the function returned. It is a std::string, unlike the literals in the other rows,
    // because callbackTimeoutHelp() puts the default limit in at run time.
    static const std::string runDetails =
        "  --out DIR             the output folder (default out/<scenario name>); the files of an earlier\n"
        "                        run there are removed first; a folder with other files, or a file, is\n"
        "                        refused unless --force\n"
        "  --panel FILE          the panel.cfg (default the scenario's, else the built-in one)\n"
        "  --gauges DIR          where the modules are (default the build's gauges folder): <module>.so\n"
        "                        or <module>.gau (run under Wine by the gauge host); so:DIR or gau:DIR\n"
        "                        says which when both are there\n"
        "  --force               write beside other files, or replace a file by the folder\n"
        "  --no-images           the trace only\n"
        "  --frame-every S       simulated seconds between frames (default the scenario's, else 10)\n"
        "  --trace-every S       simulated seconds between trace rows (default 0.5)\n"
        "  --jobs N              threads drawing the pictures (default: the machine's cores)\n"
        "  --track FILE          replay a recorded track (.gpx, .igc, .csv) instead of the autopilot; alone,\n"
        "                        for as long as the track, radios tuned to the stations received at its start\n"
        "  --duration T          the flight lasts T (seconds, m:ss or h:mm:ss), not the scenario's or track's\n"
        "  --record-track F.gpx  write the flown track as GPX, one point a second\n"
        "  --video FILE          write the flight as a video: .webm (VP9) or .mp4 (H.264), made by ffmpeg\n"
        "  --video-fps N         video frames a second of simulated time, 1 to 60 (default 18)\n"
        "  --video-scale S       the video's size against the panel's pictures, 0.05 to 2 (default 1)\n"
        "  --gif-fps N           animation.gif's frames a second, 1 to 50 (default 5)\n"
        "  --gif-scale S         animation.gif's size against the panel's pictures, 0.05 to 2 (default 0.75)\n" +
        callbackTimeoutHelp() + "The scenario format and the trace's columns: scenarios/README.md.\n";
#endif
    // Rows follow the field order of Command. Their order here is the order in the help, and a
    // name should occur once, since the lookup stops at its first match. Summaries end without a
    // full stop because commandUsage adds it, and details bring their own final newline. A row
    // without details, such as compare, keeps the null default and its help stops after the
    // summary. The names frame and render are also compared as text in commands.cpp, so renaming
    // either means changing it there too.
    static const std::vector<Command> table = {
        {"frame", "frame MODULE [INPUTS]", "load a module, run update passes and print the display model as JSON lines", frameCommand,
         "Prints one JSON object per element, bottom layer first, with its index and name (compassCard, ...),\n"
         "kind, bitmap, place and what its callback returned; then each key event the gauge sent, with the\n"
         "variable it set ({\"keyEvent\":65879,\"name\":\"HEADING_BUG_INC\",\"value\":0,\"sets\":{\"token\":107,\n"
         "\"name\":\"AUTOPILOT_HEADING_LOCK_DIR\",\"value\":121}}); then any problem the host saw.\n"
         "The key events of clicks are applied as the simulator applies them in a flight: a course or the\n"
         "heading bug stepped or set, before the next update pass, so the display model shows their effect.\n"
         "Exit status 1 when there was a problem.\n"},
        {"gauges", "gauges MODULE", "list the gauges a module declares", gaugesCommand,
         "One JSON object per gauge: name, header version, default size, whether it has mouse areas and a callback.\n"},
        {"areas", "areas MODULE [GAUGE]", "list a gauge's mouse areas with their control names", areasCommand,
         "One JSON object per MOUSERECT record in declaration order: kind, box, cursor, help id, event mask,\n"
         "event id, whether it has a handler, and for each clickable area the controls whose click lands in\n"
         "it (\"controls\":[\"NAV\"]; a knob: [\"course-left\",\"course-right\"]), the names --click takes.\n"},
        {"resources", "resources MODULE", "list a module's bitmaps with their sizes", resourcesCommand,
         "One JSON object per bitmap: its id, width, height and palette size, or the error reading it.\n"},
        {"tokens", "tokens [--json]", "list every token the gauges read and every key event they send", tokensCommand,
         "A table of number, name, kind, unit and meaning: the one name of each token, in the trace's in_\n"
         "columns (in_NUMBER_NAME_unit), in the live bench and for --set (which takes as well the short names\n"
         "of earlier traces: HEADING, ALTITUDE). --json prints one JSON object per token and key event.\n"},
#if !defined(_WIN32)
        {"render", "render MODULE [INPUTS] -o FILE.png [--scale S] [--size WxH]", "drive a gauge like frame and draw it to a PNG", renderCommand,
         "Drives the gauge as frame does (the key events of clicks applied before the next update pass) and\n"
         "prints the picture's size, each key event with the variable it set, and the fonts the texts took.\n"
         "  -o FILE.png           the picture to write (written whole or not at all)\n"
         "  --scale S             output pixels per face pixel, 1 to 16 (texts drawn anew at that size)\n"
         "  --size WxH            the face size in pixels (default: the gauge's own face)\n"},
        {"run", "run [SCENARIO.json] [--out DIR] [--panel panel.cfg] [--gauges [so:|gau:]DIR] [--force] [--no-images] [--frame-every S] [--trace-every S] [--jobs N] [--track FILE] [--duration T] [--record-track FILE.gpx] [--video FILE.webm|.mp4] [--video-fps N] [--video-scale S] [--gif-fps N] [--gif-scale S] [--callback-timeout S]", "fly a scenario (built-in default without a file) in fast time, or replay a recorded track; write panel.png, contact_sheet.png, frames/, animation.gif, trace.csv and plot.png, and a video", runScenarioCommand,
         runDetails.c_str()},
        {"compare", "compare A.png B.png [--diff OUT.png] [--gauge MODULE|NAME] [--threshold N]", "count the pixels that differ (inside and outside the gauge's text boxes with --gauge), write a diff picture; exit 0 identical, 1 different, 2 not comparable", compareCommand},
        {"serve", "serve [SCENARIO.json] [--panel panel.cfg] [--gauges DIR] [--port N] [--paused] [--track FILE] [--record-track FILE.gpx]", "fly a scenario live and serve the bench's page and JSON API on 127.0.0.1 (port 0 or none: a free one); prints the address first; --track follows a recorded track, --record-track writes the flown one when the bench stops", serveCommand},
#endif
    };
    // Callers get a reference to the static itself, so a pointer to a row, as findCommand returns,
    // stays valid until the program exits.
    return table;
}

}  // namespace bench
