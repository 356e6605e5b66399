// bench frame: one gauge driven by hand, its display model printed as JSON lines.
#include <cstdio>
#include <ostream>

#include "bench/host/ehsi_controls.h"
#include "bench/host/module_file.h"
#include "bench/host/token_kinds.h"
#include "bench/render/bmp_reader.h"
#include "commands.h"
#include "inputs_options.h"

namespace bench {

// Writes one JSON object per event, in the order the events were sent. The name is left out when
// the id is not in the key event table, so a reader of the output must not count on it.
static void writeKeyEvents(std::ostream& out, const std::vector<AppliedKeyEvent>& events) {
    for (const AppliedKeyEvent& a : events) {
        out << "{\"keyEvent\":" << a.event.id;
        if (const KeyEventInfo* k = findKeyEvent(a.event.id)) out << ",\"name\":" << jsonQuote(std::string(k->name));
        out << ",\"value\":" << a.event.value;
        // Token 0 marks an event that set no variable; its object then ends after the value the
        // event carried.
        if (a.token != 0)
            out << ",\"sets\":{\"token\":" << a.token << ",\"name\":" << jsonQuote(tokenName(a.token))
                << ",\"value\":" << a.value << "}";
        out << "}\n";
    }
}

int frameCommand(const std::vector<std::string>& args, std::ostream& out) {
    // Declared before the panel, so it is destroyed after it: applyInputs hands the host pointers
    // to the GPS blocks that this object owns.
    ManualInputs inputs;
    std::string modulePath;
    for (size_t i = 0; i < args.size(); ++i) {
        // On a match takeInputOption leaves i on the option's value, and the loop's ++i steps past
        // it.
        if (takeInputOption(args, i, inputs)) continue;
        if (!args[i].empty() && args[i][0] == '-') throw UsageError("unknown option " + args[i]);
        if (!modulePath.empty()) throw UsageError("one module only, not also '" + args[i] + "'");
        modulePath = args[i];
    }
    if (modulePath.empty()) throw UsageError("name a module file");

    Panel panel;
    // Set ahead of load, so the limit is in force before the panel handles the module at all.
    if (inputs.callbackTimeoutS) panel.setCallTimeout(*inputs.callbackTimeoutS);
    Module& module = panel.load(modulePath);
    // Variables, failures and data blocks go in before place, so they are there from the moment
    // the gauge is placed.
    applyInputs(panel, inputs);
    Gauge& gauge = panel.place(module, inputs.gauge);
    const std::vector<AppliedKeyEvent> keyEvents = runInputs(panel, gauge, inputs);
    // Only the frame left by the last pass is printed. runInputs makes a pass after every click,
    // so this frame comes after the clicks' key events were applied.
    writeJsonLines(out, gauge.lastFrame());
    writeKeyEvents(out, keyEvents);
    // Kept in a copy of its own, since the exit status still needs it after close().
    const std::vector<std::string> problems = panel.problems();
    for (const std::string& problem : problems) out << "{\"problem\":" << jsonQuote(problem) << "}\n";
    panel.close();
    return problems.empty() ? 0 : 1;
}

int gaugesCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("name one module file");
    Panel panel;
    Module& module = panel.load(args[0]);
    for (const GaugeInfo& g : module.gauges()) {
        out << "{\"gauge\":" << jsonQuote(g.name) << ",\"headerVersion\":" << g.headerVersion
            << ",\"sizeMm\":" << g.sizeXMm << ",\"mouseAreas\":" << (g.hasMouseAreas ? "true" : "false")
            << ",\"callback\":" << (g.hasCallback ? "true" : "false")
            << ",\"moduleVersion\":" << module.version() << "}\n";
    }
    panel.close();
    return 0;
}

static std::string gaugeNames(const Module& module) {
    std::string names;
    for (const GaugeInfo& g : module.gauges()) names += (names.empty() ? "" : ", ") + g.name;
    return names;
}

int areasCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty() || args.size() > 2) throw UsageError("name one module file (and optionally a gauge)");
    Panel panel;
    Module& module = panel.load(args[0]);
    // The address of an element is never null, so the check below can fail only when a name was
    // given, and args[1] in its message exists.
    const GaugeInfo* gauge = args.size() == 2 ? module.gauge(args[1]) : &module.gauges().front();
    if (!gauge) throw UsageError(args[0] + " has no gauge named '" + args[1] + "' (its gauges: " + gaugeNames(module) + ")");
    // Thrown and not printed here: runCommand puts the text on err and exits with 0, so out stays
    // empty for a program reading the JSON.
    if (gauge->areas.empty() || !gauge->hasMouseAreas)
        throw NothingToShow("gauge " + gauge->name + " declares no mouse areas: nothing on it takes a click, so there is "
                            "nothing to list" +
                            (module.gauges().size() > 1 ? " (the module's gauges: " + gaugeNames(module) + ")" : ""));
    for (size_t i = 0; i < gauge->areas.size(); ++i) {
        const MouseArea& r = gauge->areas[i];
        char mask[16];
        // Eight hex digits with the prefix make 10 characters, so a 32-bit mask fits the buffer
        // with its terminator; mask 1 is written 0x00000001.
        std::snprintf(mask, sizeof mask, "0x%08X", r.mask);
        out << "{\"area\":" << i << ",\"kind\":" << r.kind << ",\"x\":" << r.x << ",\"y\":" << r.y
            << ",\"width\":" << r.width << ",\"height\":" << r.height << ",\"cursor\":" << r.cursor
            << ",\"helpId\":" << r.helpId << ",\"mask\":\"" << mask << "\",\"eventId\":" << r.eventId
            << ",\"handler\":" << (r.handler ? "true" : "false");
        // controlsAt takes the area's index in the gauge's whole list, so i must go on counting
        // the areas that are not clickable.
        if (r.kind == MOUSE_RECT_CHILD) {
            const std::vector<std::string> names = controlsAt(*gauge, static_cast<int>(i));
            out << ",\"controls\":[";
            for (size_t n = 0; n < names.size(); ++n) out << (n ? "," : "") << jsonQuote(names[n]);
            out << "]";
        }
        out << "}\n";
    }
    panel.close();
    return 0;
}

int resourcesCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("name one module file");
    Panel panel;
    Module& module = panel.load(args[0]);
    const std::vector<int32_t> ids = module.bitmapIds();
    // Finding no bitmaps is a failure with status 1, unlike a gauge without mouse areas. The
    // message depends on where the module's kind keeps them: inside the file as resources, or in a
    // folder beside it.
    if (ids.empty()) {
        if (module.kind() == ModuleKind::WindowsDll)
            throw std::runtime_error(args[0] + " has no BITMAP resources: nothing to list (a gauge module of this build "
                                     "carries its bitmaps as resources; is it the build's own?)");
        // stem() drops the extension, so gauges/x.so looks in gauges/x.bitmaps.
        const std::filesystem::path folder = module.path().parent_path() / (module.path().stem().string() + ".bitmaps");
        if (std::error_code error; !std::filesystem::is_directory(folder, error))
            throw std::runtime_error(missingBitmapFolderText(module.path()));
        throw std::runtime_error(args[0] + ": " + folder.string() + "/ holds no bitmaps (files named by their hex id, "
                                 "such as 1010.bmp): nothing to list");
    }
    int status = 0;
    for (int32_t id : ids) {
        const std::vector<uint8_t> bytes = module.bitmapResource(id);
        char hexId[16];
        std::snprintf(hexId, sizeof hexId, "0x%04X", static_cast<unsigned>(id));
        // The object is opened before parsing and finished by one of the two branches. parseBmp
        // runs before the size is written, so a bitmap that cannot be parsed still gives a
        // complete object, the others are listed after it, and the status becomes 1.
        out << "{\"bitmap\":\"" << hexId << "\"";
        try {
            const IndexedBitmap bitmap = parseBmp(bytes, args[0] + " bitmap " + hexId);
            out << ",\"width\":" << bitmap.width << ",\"height\":" << bitmap.height
                << ",\"bitsPerPixel\":8,\"paletteSize\":" << bitmap.palette.size() << "}\n";
        } catch (const std::exception& e) {
            out << ",\"error\":" << jsonQuote(e.what()) << "}\n";
            status = 1;
        }
    }
    panel.close();
    return status;
}

int tokensCommand(const std::vector<std::string>& args, std::ostream& out) {
    bool json = false;
    // All arguments are checked before anything is printed, so an unknown option leaves out empty.
    for (const std::string& a : args) {
        if (a == "--json") json = true;
        else throw UsageError("unknown option " + a + " (bench tokens [--json])");
    }
    if (json) {
        for (const TokenInfo& t : tokenTable())
            out << "{\"token\":" << t.number << ",\"name\":" << jsonQuote(std::string(t.name)) << ",\"kind\":\""
                << kindName(t.kind) << "\",\"unit\":" << jsonQuote(std::string(t.unit)) << ",\"column\":"
                << jsonQuote(inputColumnName(t.number)) << ",\"meaning\":" << jsonQuote(std::string(t.meaning)) << "}\n";
        for (const KeyEventInfo& k : keyEventTable())
            out << "{\"keyEvent\":" << k.id << ",\"name\":" << jsonQuote(std::string(k.name)) << ",\"meaning\":"
                << jsonQuote(std::string(k.meaning)) << "}\n";
        return 0;
    }
    char line[256];
    out << "Tokens the gauges read (--set NUMBER=V or NAME=V; trace column in_NUMBER_NAME_unit):\n\n";
    std::snprintf(line, sizeof line, "%6s  %-31s %-12s %-9s %s\n", "token", "name", "kind", "unit", "meaning");
    out << line;
    for (const TokenInfo& t : tokenTable()) {
        // The std::string copies give %s the terminated text it needs and live until the end of
        // this statement. snprintf keeps at most 255 characters, newline included, so the texts of
        // the table must fit in that.
        std::snprintf(line, sizeof line, "%6d  %-31s %-12s %-9s %s\n", t.number, std::string(t.name).c_str(),
                      std::string(kindName(t.kind)).c_str(), t.unit.empty() ? "-" : std::string(t.unit).c_str(),
                      std::string(t.meaning).c_str());
        out << line;
    }
    out << "\nKey events the gauges send (the value travels with the event):\n\n";
    for (const KeyEventInfo& k : keyEventTable()) {
        std::snprintf(line, sizeof line, "%6u  %-31s %s\n", k.id, std::string(k.name).c_str(), std::string(k.meaning).c_str());
        out << line;
    }
    return 0;
}

}  // namespace bench
