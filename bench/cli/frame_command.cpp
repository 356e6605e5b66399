// bench frame: one gauge driven by hand, its display model printed as JSON lines.
#include <ostream>

#include "commands.h"
#include "inputs_options.h"

namespace bench {

static void writeKeyEvents(std::ostream& out, const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) out << "{\"keyEvent\":" << event.id << ",\"value\":" << event.value << "}\n";
}

int frameCommand(const std::vector<std::string>& args, std::ostream& out) {
    ManualInputs inputs;
    std::string modulePath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (takeInputOption(args, i, inputs)) continue;
        if (!args[i].empty() && args[i][0] == '-') throw UsageError("unknown option " + args[i]);
        if (!modulePath.empty()) throw UsageError("one module only, not also '" + args[i] + "'");
        modulePath = args[i];
    }
    if (modulePath.empty()) throw UsageError("name a module file");

    PanelHost host;
    ModuleFile& module = host.load(modulePath);
    applyInputs(host, inputs);
    GaugeInstance& gauge = host.place(module, inputs.gauge);
    runInputs(host, gauge, inputs);
    writeJsonLines(out, gauge.lastFrame());
    writeKeyEvents(out, host.keyEvents());
    for (const std::string& problem : host.problems()) out << "{\"problem\":" << jsonQuote(problem) << "}\n";
    return host.problems().empty() ? 0 : 1;
}

int gaugesCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("name one module file");
    PanelHost host;
    ModuleFile& module = host.load(args[0]);
    for (GAUGEHDR* g : module.gauges()) {
        out << "{\"gauge\":" << jsonQuote(g->name) << ",\"headerVersion\":" << g->headerVersion
            << ",\"sizeMm\":" << g->sizeXMm << ",\"mouseAreas\":" << (g->mouseRects ? "true" : "false")
            << ",\"callback\":" << (g->serviceCallback ? "true" : "false")
            << ",\"moduleVersion\":" << module.linkage()->version << "}\n";
    }
    return 0;
}

}  // namespace bench
