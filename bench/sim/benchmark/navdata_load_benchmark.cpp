// How long the navigation data takes to read: the Seattle extract, and the full worldwide
// nav.dat and fix.dat (FlightGear's, plain or gzip-compressed) when NAVDATA_DIR names a folder
// holding them, with the malformed lines of that data left out as the bench leaves them out.
//
//   NAVDATA_DIR=/path/to/folder navdata_load_benchmark
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "bench/sim/navdata.h"

namespace {

using namespace bench::sim;
namespace fs = std::filesystem;

// nav.dat (or nav.dat.gz) and fix.dat (or fix.dat.gz) of a folder.
std::optional<NavDataPaths> pathsIn(const fs::path& folder) {
    NavDataPaths paths;
    paths.skipMalformedLines = true;
    for (const char* name : {"nav.dat", "nav.dat.gz"})
        if (fs::exists(folder / name)) paths.navDat = folder / name;
    for (const char* name : {"fix.dat", "fix.dat.gz"})
        if (fs::exists(folder / name)) paths.fixDat = folder / name;
    if (paths.navDat.empty()) return std::nullopt;
    return paths;
}

void load(benchmark::State& state, const std::optional<NavDataPaths>& paths) {
    if (!paths) {
        state.SkipWithError("no nav.dat in NAVDATA_DIR");
        return;
    }
    size_t records = 0;
    for (auto _ : state) {
        const NavDatabase db = NavDatabase::load(*paths);
        records = db.stations().size() + db.fixes().size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_LoadSeattleExtract(benchmark::State& state) { load(state, pathsIn(SIM_NAVDATA_DIR)); }

void BM_LoadWorldwideData(benchmark::State& state) {
    const char* folder = std::getenv("NAVDATA_DIR");
    load(state, folder ? pathsIn(folder) : std::nullopt);
}

BENCHMARK(BM_LoadSeattleExtract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorldwideData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
