// Fast-time speed of the flight loop: a one-hour scenario flown with drawing off, and with the
// panel drawn every simulated second, and the two halves of a tick (the world's step, the
// gauges' passes) on their own. The counter sim_s_per_wall_s is the speed-up over real time.
//
//   cmake --build <build> --target flight_benchmark && <build>/tests/scenario/flight_benchmark
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "bench/render/panel_picture.h"
#include "bench/scenario/timeline.h"

namespace {

using namespace bench::scenario;

// An hour of flying: a climb out of Seattle-Tacoma, SEA R-343 to Paine, a GPS loop over Puget
// Sound and back, with the clicks and changes of a busy flight.
const char* const kHourScenario = R"({
  "name": "hour",
  "duration": "1:00:00",
  "aircraft": {"lat": 47.4350, "lon": -122.3078, "altitudeFt": 500, "headingDeg": 341, "groundSpeedKt": 200,
               "verticalSpeedFpm": 1500},
  "autopilot": {"lateralMode": "nav", "selectedAltitudeFt": 8000, "verticalSpeedFpm": 1500},
  "radios": {"nav1": {"ident": "SEA", "courseDeg": 343}, "nav2": {"ident": "PAE", "courseDeg": 343},
             "adf": {"ident": "BF"}},
  "gps": {"flightPlan": ["PARNO", "GRYND", "CAN", "GRF", "OLM", "TCM", "SEA", "PAE", "CVV", "OPZ"],
          "addon": "active"},
  "timeline": [
    {"at": 30, "action": "click", "control": "BRG", "count": 2},
    {"at": 35, "action": "click", "control": "SHFT"},
    {"at": 36, "action": "click", "control": "BRG", "count": 3},
    {"at": 37, "action": "click", "control": "SHFT"},
    {"at": 300, "action": "tune", "radio": "nav1", "ident": "PAE", "courseDeg": 343},
    {"at": 600, "action": "click", "control": "SHFT"},
    {"at": 601, "action": "click", "control": "NAV"},
    {"at": 602, "action": "click", "control": "SHFT"},
    {"at": 603, "action": "click", "control": "NAV", "count": 2},
    {"at": 604, "action": "autopilot", "lateralMode": "gps"},
    {"at": 604, "action": "gps", "directTo": 0},
    {"at": 1200, "action": "panelLights", "on": true},
    {"at": 1800, "action": "autopilot", "selectedAltitudeFt": 4000},
    {"at": 2400, "action": "turn", "knob": "heading", "clicks": 20},
    {"at": 3000, "action": "autopilot", "selectedAltitudeFt": 9000}
  ]
})";

std::filesystem::path gaugesDir() { return GAUGES_DIR; }

// Parsed once and kept. The benchmarks first call this ahead of their measuring loops, so reading
// the JSON is not part of the measured time.
const Scenario& hourScenario() {
    static const Scenario s = parseScenario(kHourScenario, "hour.json", SOURCE_DIR "/scenarios");
    return s;
}

const PanelConfig& panel() {
    static const PanelConfig p = parsePanelConfig(builtInPanelConfigText(), "panel.cfg");
    return p;
}

// Draws the panel every so many ticks.
class PanelDrawer : public FlightObserver {
public:
    // everyTicks must not be 0, because ticked() divides by it. The bitmap sources are set up
    // here, once for each gauge, so that drawing a frame only looks them up.
    PanelDrawer(const Flight& flight, uint64_t everyTicks) : everyTicks_(everyTicks) {
        for (const PanelGauge& g : flight.gauges())
            sources_.emplace(g.instance, bench::bitmapSourceFor(g.instance->module()));
    }
    void ticked(Flight& flight) override {
        if (flight.ticks() % everyTicks_ != 0) return;
        std::vector<bench::PanelItem> items;
        // The items only point at the gauges' last frames and at the sources owned by this drawer,
        // so they are rebuilt for each picture and used up before ticked() returns. at() throws
        // for a gauge that the flight did not have when the drawer was built.
        for (const PanelGauge& g : flight.gauges())
            items.push_back({&g.instance->lastFrame(), sources_.at(g.instance).get(), g.panelX, g.panelY, g.widthPx,
                             g.heightPx, g.faceWidthPx, g.faceHeightPx});
        // Nobody looks at the picture, so DoNotOptimize keeps the compiler from dropping the work
        // that makes it.
        benchmark::DoNotOptimize(bench::renderPanel(flight.panelWidthPx(), flight.panelHeightPx(), items));
        ++drawn_;
    }
    uint64_t drawn() const { return drawn_; }

private:
    uint64_t everyTicks_;
    // Keyed by the address of the gauge, so a drawer belongs to the one flight it was built from.
    std::map<const bench::Gauge*, std::unique_ptr<bench::BitmapSource>> sources_;
    uint64_t drawn_ = 0;
};

// kIsRate makes the library divide the total by the measured time: 3600 simulated seconds flown in
// 10 s show as 360.
void reportSpeed(benchmark::State& state, double simulatedS) {
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulatedS, benchmark::Counter::kIsRate);
}

void BM_HourDrawingOff(benchmark::State& state) {
    const Scenario& s = hourScenario();
    const bench::sim::WorldSetup setup = worldSetup(s);
    double simulatedS = 0.0;
    for (auto _ : state) {
        // Each iteration starts from a new flight, so building it is part of the measured time.
        Flight flight(panel(), gaugesDir(), setup);
        // The plain base observer takes the place of PanelDrawer, so comparing this benchmark with
        // the next one gives the cost of drawing.
        FlightObserver none;
        fly(flight, s, none);
        simulatedS += flight.timeSeconds();
    }
    reportSpeed(state, simulatedS);
}

void BM_HourFrameEverySecond(benchmark::State& state) {
    const Scenario& s = hourScenario();
    const bench::sim::WorldSetup setup = worldSetup(s);
    double simulatedS = 0.0, frames = 0.0;
    for (auto _ : state) {
        Flight flight(panel(), gaugesDir(), setup);
        // The drawer takes a remainder of the tick count, so it needs a whole number of ticks. One
        // simulated second between pictures gives about 3600 of them for the hour.
        PanelDrawer drawer(flight, static_cast<uint64_t>(kTicksPerSecond));
        fly(flight, s, drawer);
        simulatedS += flight.timeSeconds();
        frames += static_cast<double>(drawer.drawn());
    }
    reportSpeed(state, simulatedS);
    state.counters["frames_per_wall_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The halves of a tick, ten simulated minutes each.
constexpr uint64_t kTenMinutesTicks = static_cast<uint64_t>(600 * kTicksPerSecond);

// One half of every tick of ten minutes from the hour's start, the simulated time it stands for
// against the wall clock.
template <typename Half>
void tenMinutesOf(benchmark::State& state, Half half) {
    const bench::sim::WorldSetup setup = worldSetup(hourScenario());
    double simulatedS = 0.0;
    for (auto _ : state) {
        Flight flight(panel(), gaugesDir(), setup);
        for (uint64_t i = 0; i < kTenMinutesTicks; ++i) half(flight);
        simulatedS += static_cast<double>(kTenMinutesTicks) / kTicksPerSecond;
    }
    reportSpeed(state, simulatedS);
}

void BM_WorldStepOnly(benchmark::State& state) {
    tenMinutesOf(state, [](Flight& flight) { flight.step(); });
}

void BM_GaugePassesOnly(benchmark::State& state) {
    tenMinutesOf(state, [](Flight& flight) { flight.runPasses(); });
}

// Iterations(1) fixes the run at a single flight; otherwise the library would choose the number of
// repeats itself.
BENCHMARK(BM_HourDrawingOff)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_HourFrameEverySecond)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WorldStepOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GaugePassesOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Expands to main(), which must stand outside the unnamed namespace to be the program's entry
// point.
BENCHMARK_MAIN();
