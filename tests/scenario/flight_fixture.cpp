/*
 * Turns scenario text into one record per observed tick. fly parses the text, builds a Flight from
 * the test panel and the scenario's world setup, and passes a Recorder to bench::scenario::fly,
 * which calls back into ticked. There the gauges' last frames and the world's state are copied
 * into a TickRecord, so tests compare plain values after the Flight is gone.
 */
#include "flight_fixture.h"

#include "bench/sim/gps_blocks.h"
#include "contract/tokens.h"

namespace scenario_tests {

using namespace bench::scenario;

void Recorder::ticked(Flight& flight) {
    TickRecord r;
    r.timeS = flight.timeSeconds();
    for (const PanelGauge& g : flight.gauges()) {
        if (g.instance->name() == "ehsi") r.ehsi = readEhsi(g.instance->lastFrame());
        if (g.instance->name() == "Tovrel") r.range = readRange(g.instance->lastFrame());
    }
    r.keyEvents = flight.takeKeyEvents();
    r.nav1CourseDeg = flight.world().navCourseDeg(1);
    r.altitudeM = flight.world().aircraft().altitudeM;
    r.verticalSpeedMps = flight.world().aircraft().verticalSpeedMps;
    r.groundSpeedMps = flight.world().aircraft().groundSpeedMps;
    r.latDeg = flight.world().aircraft().position.latDeg;
    r.lonDeg = flight.world().aircraft().position.lonDeg;
    // The cast is unchecked: it holds only while the block under this name has the RxpGpsDataBlock
    // layout.
    if (const auto* block = static_cast<const bench::RxpGpsDataBlock*>(flight.world().namedBlock(bench::kRxpGpsBlockName)))
        r.addonDesiredCourseDeg = block->desiredCourseDeg;
    r.tick18 = flight.host().variables().number(TICK18);
    ticks.push_back(std::move(r));
}

const PanelConfig& testPanel() {
    static const PanelConfig panel = parsePanelConfig(builtInPanelConfigText(), "built-in panel.cfg");
    return panel;
}

Scenario scenarioFrom(const std::string& json) {
    return parseScenario(json, "test.json", SOURCE_DIR "/scenarios");
}

std::string soundScenarioWith(int durationS, const std::string& fields) {
    return R"({
  "duration": )" + std::to_string(durationS) + R"(,
  "aircraft": {"lat": 47.6, "lon": -122.3, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
  )" + fields + R"(
})";
}

std::vector<TickRecord> fly(const std::string& scenarioJson, Recorder* recorder) {
    Recorder own;
    // A caller's recorder keeps its ticks and marks, and the return value is a copy. Records are
    // appended, so a recorder used twice returns both flights.
    Recorder& r = recorder ? *recorder : own;
    const Scenario s = scenarioFrom(scenarioJson);
    Flight flight(testPanel(), GAUGES_DIR, worldSetup(s));
    bench::scenario::fly(flight, s, r);
    return r.ticks;
}

}  // namespace scenario_tests
