// How long the bench takes to draw: one EHSI picture at 1x, and the whole panel of the default
// scenario (the EHSI and the level-off range gauge at their places and sizes). The frames are the
// display model at each marked moment of the default scenario, flown once before timing; each
// iteration draws the next marked moment, so texts, pointers and annunciators change from one
// picture to the next as they do in a run.
//
//   cmake --build <build> --target render_benchmark && <build>/bench/render_benchmark
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/render/panel_picture.h"
#include "bench/scenario/timeline.h"

namespace {

using namespace bench::scenario;

struct Moment {
    std::vector<bench::Frame> frames;  // one per gauge of the panel
};

struct Flown {
    std::vector<Moment> moments;
    std::vector<PanelGauge> gauges;
    std::map<std::string, std::unique_ptr<bench::BitmapSource>> sources;  // by module file
    std::vector<const bench::BitmapSource*> gaugeSources;                // by gauge
    int panelWidthPx = 0, panelHeightPx = 0;
};

class MomentRecorder : public FlightObserver {
public:
    explicit MomentRecorder(std::vector<Moment>& moments) : moments_(moments) {}
    void marked(Flight& flight, const std::string&) override {
        Moment m;
        for (const PanelGauge& g : flight.gauges()) m.frames.push_back(g.instance->lastFrame());
        moments_.push_back(std::move(m));
    }

private:
    std::vector<Moment>& moments_;
};

const Flown& flown() {
    static const Flown f = [] {
        Flown out;
        const Scenario s = builtInScenario();
        const PanelConfig panel = parsePanelConfig(builtInPanelConfigText(), "panel.cfg");
        const std::unique_ptr<Flight> flight = makeFlight(panel, GAUGES_DIR, s);
        MomentRecorder recorder(out.moments);
        fly(*flight, s, recorder);
        out.gauges = flight->gauges();
        for (const PanelGauge& g : out.gauges) {
            const std::string key = g.instance->module().path().string();
            if (!out.sources.count(key)) out.sources[key] = bench::bitmapSourceFor(g.instance->module());
            out.gaugeSources.push_back(out.sources.at(key).get());
        }
        out.panelWidthPx = flight->panelWidthPx();
        out.panelHeightPx = flight->panelHeightPx();
        // The build's bitmap folders outlive the modules, which go with the flight.
        for (PanelGauge& g : out.gauges) g.instance = nullptr;
        return out;
    }();
    return f;
}

void BM_EhsiPicture1x(benchmark::State& state) {
    const Flown& f = flown();
    const bench::BitmapSource& bitmaps = *f.gaugeSources.at(0);
    const int w = f.gauges[0].faceWidthPx, h = f.gauges[0].faceHeightPx;
    size_t i = 0;
    for (auto _ : state) {
        const bench::Frame& frame = f.moments[i++ % f.moments.size()].frames[0];
        benchmark::DoNotOptimize(bench::renderFrame(frame, bitmaps, w, h));
    }
}

void BM_DefaultPanel(benchmark::State& state) {
    const Flown& f = flown();
    size_t i = 0;
    for (auto _ : state) {
        const Moment& m = f.moments[i++ % f.moments.size()];
        std::vector<bench::PanelItem> items;
        for (size_t g = 0; g < f.gauges.size(); ++g) {
            const PanelGauge& pg = f.gauges[g];
            items.push_back({&m.frames[g], f.gaugeSources[g], pg.panelX, pg.panelY, pg.widthPx, pg.heightPx,
                             pg.faceWidthPx, pg.faceHeightPx});
        }
        benchmark::DoNotOptimize(bench::renderPanel(f.panelWidthPx, f.panelHeightPx, items));
    }
}

BENCHMARK(BM_EhsiPicture1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultPanel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
