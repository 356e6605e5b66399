// How long the simulated world takes for one step of a fast-time run: World::step(1/18 s) and
// a read of every token it supplies, as the bench's flight loop does them.
//
// The world flies one hour over the Seattle extract with every receiver busy: NAV1 on the
// SEATTLE VORTAC (with DME), NAV2 tuned by frequency to the KSEA 16L ILS, the ADF by frequency
// to the RENTON NDB, the marker receiver over the KSEA markers, a four-waypoint plan on both GPS
// units and the add-on unit active. The flight down the Seattle corridor starts over every 20
// minutes, before it leaves the stations behind. One benchmark iteration is one simulated minute
// (1080 steps); sixty of them make the hour. "step" is the time per step, "hour_s" the hour's:
// a one-hour scenario runs 1000 times faster than real time while the whole loop (this and the
// gauges) stays within 3.6 s.
//
//   world_step_benchmark [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/sim/world.h"

namespace {

using namespace bench::sim;

constexpr double kStepSeconds = 1.0 / 18.0;
constexpr int kStepsPerMinute = 18 * 60;
constexpr int kMinutesPerRun = 60;
constexpr int kMinutesPerFlight = 20;

std::shared_ptr<const NavDatabase> seattle() {
    static const auto db = std::make_shared<const NavDatabase>(NavDatabase::load(
        NavDataPaths{.navDat = std::filesystem::path(SIM_NAVDATA_DIR) / "nav.dat",
                     .fixDat = std::filesystem::path(SIM_NAVDATA_DIR) / "fix.dat"}));
    return db;
}

WorldSetup busySetup(LateralMode mode) {
    WorldSetup setup;
    setup.navData = seattle();
    setup.aircraft = {.position = {47.90, -122.30}, .altitudeM = 914.4, .headingDeg = 170,
                      .groundSpeedMps = 72, .verticalSpeedMps = 0};
    setup.autopilot.lateral = mode;
    setup.autopilot.headingBugDeg = 170;
    setup.autopilot.selectedAltitudeFt = 3000;
    setup.radios.nav1 = {.ident = "SEA", .frequency = 0, .near = std::nullopt};
    setup.radios.nav1CourseDeg = 165;
    setup.radios.nav2 = {.ident = "", .frequency = 110.30, .near = std::nullopt};  // ISNQ / ISEA
    setup.radios.nav2CourseDeg = 163;
    setup.radios.adf = {.ident = "", .frequency = 353, .near = std::nullopt};       // RNT
    setup.gps.flightPlan = {{.ident = "AGANE", .position = std::nullopt, .near = std::nullopt},
                            {.ident = "ANVIL", .position = std::nullopt, .near = std::nullopt},
                            {.ident = "SEA", .position = std::nullopt, .near = std::nullopt},
                            {.ident = "OLM", .position = std::nullopt, .near = std::nullopt}};
    setup.gps.addonState = AddonGpsState::Active;
    return setup;
}

void flyOneHour(benchmark::State& state, LateralMode mode) {
    auto world = std::make_unique<World>(busySetup(mode));
    int minute = 0;
    for (auto _ : state) {
        if (++minute > kMinutesPerFlight) {
            state.PauseTiming();
            world = std::make_unique<World>(busySetup(mode));
            minute = 1;
            state.ResumeTiming();
        }
        for (int i = 0; i < kStepsPerMinute; ++i) {
            world->step(kStepSeconds);
            for (const int32_t t : world->suppliedTokens()) benchmark::DoNotOptimize(world->token(t));
        }
    }
    state.counters["step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kStepsPerMinute,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hour_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / kMinutesPerRun,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WorldStepNavMode(benchmark::State& state) { flyOneHour(state, LateralMode::Nav); }
void BM_WorldStepGpsMode(benchmark::State& state) { flyOneHour(state, LateralMode::Gps); }

BENCHMARK(BM_WorldStepNavMode)->Iterations(kMinutesPerRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldStepGpsMode)->Iterations(kMinutesPerRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
