// The panel.cfg reader on any text: a refusal names the file and line; an accepted panel places
// its gauges within the sides the bench draws (a gauge may stand partly off its window).
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/scenario/panel_cfg.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string source = "fuzz/panel.cfg";
    using bench::scenario::kMaxPanelSidePx;
    try {
        const bench::scenario::PanelConfig config = bench::scenario::parsePanelConfig(text, source);
        for (const auto& window : config.windows) {
            if (window.widthPx) fuzz::expect(*window.widthPx > 0 && *window.widthPx <= kMaxPanelSidePx, "a window width out of range");
            if (window.heightPx) fuzz::expect(*window.heightPx > 0 && *window.heightPx <= kMaxPanelSidePx, "a window height out of range");
            for (const auto& g : window.gauges) {
                fuzz::expect(!g.module.empty() && !g.gauge.empty(), "a gauge placed without module or name");
                fuzz::expect(std::abs(g.x) <= kMaxPanelSidePx && std::abs(g.y) <= kMaxPanelSidePx, "a gauge placed out of range");
                if (g.width) fuzz::expect(*g.width > 0 && *g.width <= kMaxPanelSidePx, "a gauge width out of range");
                if (g.height) fuzz::expect(*g.height > 0 && *g.height <= kMaxPanelSidePx, "a gauge height out of range");
            }
        }
    } catch (const bench::scenario::PanelConfigError& e) {
        fuzz::expectRefusal(e.what(), source);
    }
    return 0;
}
