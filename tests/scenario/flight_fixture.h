// A scenario flown end to end with the real modules and the repository's navigation data, and
// what the gauges showed at every tick.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/scenario/readings.h"
#include "bench/scenario/timeline.h"

namespace scenario_tests {

struct TickRecord {
    double timeS = 0.0;
    bench::scenario::EhsiReading ehsi;
    bench::scenario::RangeReading range;
    std::vector<bench::scenario::TimedKeyEvent> keyEvents;  // sent during this tick's passes and clicks
    double nav1CourseDeg = 0.0;     // the world's NAV1 course (token 45)
    double altitudeM = 0.0;
    double verticalSpeedMps = 0.0;
    double groundSpeedMps = 0.0;
    double latDeg = 0.0, lonDeg = 0.0;
    double addonDesiredCourseDeg = 0.0;  // from the add-on GPS unit's block, 0 without one
    double tick18 = 0.0;                 // TICK18 as the gauges read it
};

class Recorder : public bench::scenario::FlightObserver {
public:
    void ticked(bench::scenario::Flight& flight) override;
    std::vector<TickRecord> ticks;
    std::vector<std::pair<double, std::string>> marks;
    void marked(bench::scenario::Flight& flight, const std::string& label) override {
        marks.emplace_back(flight.timeSeconds(), label);
    }
};

// The built-in panel (the EHSI and the range gauge), the built gauges.
const bench::scenario::PanelConfig& testPanel();

// Flies the scenario text with the test panel.
std::vector<TickRecord> fly(const std::string& scenarioJson, Recorder* recorder = nullptr);

// The scenario text read as if it stood in the repository's scenarios/ folder.
bench::scenario::Scenario scenarioFrom(const std::string& json);

// A sound scenario of `durationS` seconds, the aircraft east-bound by Seattle, with `fields` (the
// text of top-level fields) after the aircraft.
std::string soundScenarioWith(int durationS, const std::string& fields);

}  // namespace scenario_tests
