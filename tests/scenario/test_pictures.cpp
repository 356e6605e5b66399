// The pictures of a flight: the animation's LZW data decodes back to the frame, the panel puts
// each gauge in its box, the contact sheet and the plot come out at their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "bench/render/gif_writer.h"
#include "bench/render/panel_picture.h"
#include "bench/render/time_plot.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

// A plain GIF LZW decoder (minimum code size 8) for the data the writer makes, sub-blocks and all.
std::vector<uint8_t> decodeLzw(const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> packed;
    size_t i = 0;
    while (i < blocks.size() && blocks[i] != 0) {
        const size_t n = blocks[i];
        packed.insert(packed.end(), blocks.begin() + static_cast<long>(i) + 1, blocks.begin() + static_cast<long>(i + 1 + n));
        i += n + 1;
    }
    EXPECT_EQ(i + 1, blocks.size()) << "the data does not end with its empty sub-block";
    constexpr uint32_t kClear = 256, kEnd = 257;
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        table.assign(258, {});
        for (uint32_t c = 0; c < 256; ++c) table[c] = {static_cast<uint8_t>(c)};
    };
    reset();
    std::vector<uint8_t> out;
    size_t bit = 0;
    int size = 9;
    int32_t previous = -1;
    for (;;) {
        if (bit + size > packed.size() * 8) {
            ADD_FAILURE() << "the data ends without the end code";
            break;
        }
        uint32_t code = 0;
        for (int b = 0; b < size; ++b, ++bit) code |= ((packed[bit / 8] >> (bit % 8)) & 1u) << b;
        if (code == kClear) {
            reset();
            size = 9;
            previous = -1;
            continue;
        }
        if (code == kEnd) break;
        std::vector<uint8_t> entry;
        if (code < table.size()) {
            entry = table[code];
        } else if (code == table.size() && previous >= 0) {
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            ADD_FAILURE() << "code " << code << " out of the table of " << table.size();
            break;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        if (previous >= 0 && table.size() < 4096) {
            std::vector<uint8_t> added = table[previous];
            added.push_back(entry[0]);
            table.push_back(added);
        }
        if (table.size() == (1u << size) && size < 12) ++size;
        previous = static_cast<int32_t>(code);
    }
    return out;
}

TEST(Pictures, AnimationDataDecodesBackToTheFrame) {
    std::mt19937 random(7);
    // Long runs (the table fills and is cleared several times), noise, and a flat picture.
    std::vector<uint8_t> runs, noise, flat(50000, 3);
    for (int i = 0; i < 120000; ++i) runs.push_back(static_cast<uint8_t>((i / 37) % 11));
    for (int i = 0; i < 60000; ++i) noise.push_back(static_cast<uint8_t>(random() % 252));
    for (const std::vector<uint8_t>* indices : {&runs, &noise, &flat}) {
        const std::vector<uint8_t> decoded = decodeLzw(bench::gifLzw(*indices));
        ASSERT_EQ(decoded.size(), indices->size());
        EXPECT_TRUE(decoded == *indices);
    }
    EXPECT_TRUE(decodeLzw(bench::gifLzw({})).empty());
}

TEST(Pictures, AnimationPaletteKeepsTheInstrumentColours) {
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x00FF00u, 0xFF00FFu, 0x00FFFFu, 0xFF0000u})
        EXPECT_EQ(bench::gifPaletteColour(bench::gifPaletteIndex(rgb)), rgb);
    const uint32_t orange = bench::gifPaletteColour(bench::gifPaletteIndex(0xFF8000u));
    EXPECT_EQ(orange >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((orange >> 8) & 0xFF), 0x80, 0x30);
}

TEST(Pictures, AnimationFileHasItsFramesAndEnds) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "scenario_tests_animation.gif";
    {
        bench::GifWriter gif(file, 20);
        for (int i = 0; i < 3; ++i) gif.add(bench::Image(20, 10));
        gif.finish();
        EXPECT_EQ(gif.frames(), 3u);
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 13u + 768u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes[6] | bytes[7] << 8, 20);
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 10);
    EXPECT_EQ(bytes.back(), 0x3B);
    size_t descriptors = 0;
    for (size_t i = 13 + 768; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9) ++descriptors;  // one graphic control per frame
    EXPECT_EQ(descriptors, 3u);
    std::filesystem::remove(file);
}

TEST(Pictures, PanelPutsEachGaugeInItsBox) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}, "panelLights": true})");
    Flight flight(testPanel(), GAUGES_DIR, worldSetup(s));
    flight.runPasses();
    std::vector<std::unique_ptr<bench::BitmapSource>> sources;
    std::vector<bench::PanelItem> items;
    for (const PanelGauge& g : flight.gauges()) {
        sources.push_back(bench::bitmapSourceFor(g.instance->module()));
        items.push_back({&g.instance->lastFrame(), sources.back().get(), g.panelX, g.panelY, g.widthPx, g.heightPx,
                         g.faceWidthPx, g.faceHeightPx});
    }
    const bench::Image panel = bench::renderPanel(flight.panelWidthPx(), flight.panelHeightPx(), items);
    EXPECT_EQ(panel.width(), flight.panelWidthPx());
    EXPECT_EQ(panel.height(), flight.panelHeightPx());
    // Between the gauges only the panel's own colour shows; inside them, the gauges.
    const PanelGauge& range = flight.gauges().at(1);
    EXPECT_EQ(panel.argb(2, range.panelY - 3), bench::kPanelBackgroundArgb);
    EXPECT_EQ(panel.argb(range.panelX - 3, range.panelY + range.heightPx / 2), bench::kPanelBackgroundArgb);
    EXPECT_NE(panel.argb(range.panelX + range.widthPx / 2, range.panelY + 2), bench::kPanelBackgroundArgb);
    EXPECT_NE(panel.argb(162, 165), bench::kPanelBackgroundArgb);
}

TEST(Pictures, ContactSheetAndPlotComeOutAtTheirSizes) {
    std::vector<bench::SheetTile> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back({bench::Image(40, 30), "tile " + std::to_string(i)});
    const bench::Image sheet = bench::contactSheet(tiles, 2, "title");
    EXPECT_GT(sheet.width(), 2 * 40);
    EXPECT_LT(sheet.width(), 3 * 40 + 60);
    EXPECT_GT(sheet.height(), 3 * 30);
    const bench::Image empty = bench::contactSheet({}, 4, "nothing marked");
    EXPECT_GT(empty.width(), 0);

    bench::PlotSeries curve{.title = "D", .unit = "units", .points = {{0, 1}, {5, NAN}, {10, -1}}, .rgb = 0x00FF00, .range = {}};
    const bench::Image plot = bench::timePlot({curve, curve}, {{5.0, "mark"}}, 0, 10, 600, 400, "plot");
    EXPECT_EQ(plot.width(), 600);
    EXPECT_EQ(plot.height(), 400);
    EXPECT_THROW(bench::timePlot({curve}, {}, 0, 10, 0, 400, "too small"), bench::RenderError);
}

TEST(Pictures, TimeAxisStepsAreRoundNumbers) {
    EXPECT_DOUBLE_EQ(bench::niceStep(100.0, 5), 20.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(1.0, 4), 0.5);
    EXPECT_DOUBLE_EQ(bench::niceStep(260.0, 4), 100.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(0.0, 4), 1.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(NAN, 4), 1.0);
}

}  // namespace
}  // namespace scenario_tests
