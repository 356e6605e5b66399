// bench serve: a scenario flown live with the panel's gauges, and the page and JSON API that
// watch and drive it, on 127.0.0.1. Runs until interrupted (Ctrl-C) or terminated.
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "bench/web/server.h"
#include "commands.h"
#include "gauges_folder.h"
#include "inputs_options.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace bench::scenario;

constexpr int kMaxPort = 65535;

struct ServeArgs {
    std::optional<fs::path> scenario;
    std::optional<fs::path> panel;
    std::optional<fs::path> gauges;
    std::optional<fs::path> track;
    std::optional<fs::path> recordTrack;
    int port = 0;
    bool paused = false;
};

ServeArgs parseArgs(const std::vector<std::string>& args) {
    ServeArgs r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& { return valueOf(args, i); };
        if (a == "--panel") r.panel = value();
        else if (a == "--gauges") r.gauges = value();
        else if (a == "--paused") r.paused = true;
        else if (a == "--track") r.track = value();
        else if (a == "--record-track") r.recordTrack = parseRecordTrack(value());
        else if (a == "--port") {
            const std::string& text = value();
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || port < 0 || port > kMaxPort)
                throw UsageError("--port takes a port number 0 to 65535 (0: a free port), not '" + text + "'");
            r.port = static_cast<int>(port);
        } else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
        else if (r.scenario) throw UsageError("one scenario only, not also '" + a + "'");
        else r.scenario = a;
    }
    return r;
}

}  // namespace

int serveCommand(const std::vector<std::string>& args, std::ostream& out) {
    const ServeArgs a = parseArgs(args);
    web::LiveSetup setup;
    // The file read once: the session it answers is the scenario flown.
    setup.scenarioText = a.scenario ? readScenarioText(*a.scenario) : builtInScenarioText();
    setup.scenario = a.scenario ? parseScenario(setup.scenarioText, a.scenario->string(), a.scenario->parent_path())
                                : builtInScenario();
    if (a.track) {
        replayTrack(setup.scenario, std::make_shared<const sim::RecordedTrack>(sim::readTrack(*a.track)));
        setup.trackFile = fs::absolute(*a.track);
    }
    if (a.panel) setup.panelFile = fs::absolute(*a.panel);
    setup.recordTrack = a.recordTrack;
    setup.panel = a.panel             ? readPanelConfig(*a.panel)
                  : setup.scenario.panel ? readPanelConfig(*setup.scenario.panel)
                                         : parsePanelConfig(builtInPanelConfigText(), "(built-in) panel.cfg");
    setup.gaugesDir = a.gauges.value_or(defaultGaugesDir());
    setup.paused = a.paused;
    // The bench flies copies of the modules: a folder without them is named here, as given, rather
    // than as the copy. (A .so without its bitmaps folder is told on the page, naming the user's file.)
    checkGaugesFolder(setup.panel, setup.gaugesDir);

    // The signals are taken by this thread alone (sigwait below): every thread started from here
    // on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    web::LiveBench bench(std::move(setup));
    web::Server server(bench, &out);
    const int port = server.bind(a.port);
    out << "http://127.0.0.1:" << port << "/" << std::endl;
    bench.start();
    server.start();
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    bench.stop();
    if (const auto points = bench.writeRecordedTrack()) out << "track " << a.recordTrack->string() << " (" << *points << " points)" << std::endl;
    return 0;
}

}  // namespace bench
