// The pictures of a flight: the animation decodes (with giflib) back to its frames in its palette, the panel puts
// each gauge in its box, the contact sheet and the plot come out at their sizes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "bench/render/gif_writer.h"
#include "bench/render/panel_picture.h"
#include "bench/render/renderer.h"
#include "bench/render/time_plot.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

// What decodeGif reads back. frames and delaysCs run in step, one entry per image, with a delay of
// -1 for an image that has no graphics control block. loopCount stays at -1 when no loop block is
// found, which tells such a file from one with a count of 0.
struct DecodedGif {
    int width = 0, height = 0, loopCount = -1;
    std::vector<std::vector<uint32_t>> frames;  // 0xRRGGBB per pixel
    std::vector<int> delaysCs;
};

// Reads the animation back with giflib's decoder.
DecodedGif decodeGif(const std::filesystem::path& file) {
    DecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    // The function returns a value, so the fatal ASSERT macros cannot be used in it. The result
    // goes back empty, and the caller's ASSERT on the number of frames stops the test before it
    // indexes them.
    if (gif == nullptr) {
        ADD_FAILURE() << "giflib cannot open " << file << ": " << GifErrorString(error);
        return out;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<uint32_t> pixels;
        for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p) {
            const GifColorType c = map->Colors[image.RasterBits[p]];
            // Packed as 0xRRGGBB, the layout gifPaletteColour returns, so the two compare
            // directly: red 0x12, green 0x34 and blue 0x56 give 0x123456.
            pixels.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue);
        }
        out.frames.push_back(std::move(pixels));
        GraphicsControlBlock control;
        out.delaysCs.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        // The loop count sits in the block after the one that names the extension, so the bound
        // keeps e + 1 inside the array. The name is 11 bytes without a terminator, hence the
        // explicit length. The count is stored low byte first: bytes 0x2C and 0x01 give 0x2C |
        // 0x01 << 8 = 300.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e)
            if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
                std::string(reinterpret_cast<const char*>(image.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0")
                out.loopCount = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
    }
    // Closing frees the saved images, so the pixels have to be copied into out before this.
    DGifCloseFile(gif, &error);
    return out;
}

TEST(Pictures, AnimationPaletteKeepsGreysGreyAndTheInstrumentColours) {
    // Exact: black, white and the pure instrument colours.
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x00FF00u, 0xFF00FFu, 0x00FFFFu, 0xFF0000u})
        EXPECT_EQ(bench::gifPaletteColour(bench::gifPaletteIndex(rgb)), rgb);
    // Every grey and near-grey of the bezel and the panel stays a grey within a few levels.
    for (uint32_t v = 0; v < 256; ++v) {
        // A tint raises one channel by 3, or none. With v = 100 and tint 0x030000, rgb is 0x676464
        // and must still come back grey. The clamp to 255 keeps a sum such as 254 + 3 = 257 from
        // carrying into the next channel.
        for (uint32_t tint : {0x000000u, 0x000003u, 0x030000u, 0x000300u}) {
            const uint32_t rgb = std::min<uint32_t>(v + (tint >> 16), 255) << 16 | std::min<uint32_t>(v + ((tint >> 8) & 0xFF), 255) << 8 |
                                 std::min<uint32_t>(v + (tint & 0xFF), 255);
            const uint32_t c = bench::gifPaletteColour(bench::gifPaletteIndex(rgb));
            ASSERT_EQ(c >> 16, c & 0xFF) << std::hex << rgb << " became " << c;
            ASSERT_EQ((c >> 8) & 0xFF, c & 0xFF) << std::hex << rgb << " became " << c;
            ASSERT_NEAR(static_cast<int>(c & 0xFF), static_cast<int>(v), 5) << std::hex << rgb;
        }
    }
    // Orange may shift: red must stay full, while green may land from 0x50 to 0xB0, which is 0x80
    // give or take 0x30.
    const uint32_t orange = bench::gifPaletteColour(bench::gifPaletteIndex(0xFF8000u));
    EXPECT_EQ(orange >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((orange >> 8) & 0xFF), 0x80, 0x30);
}

TEST(Pictures, AnimationDecodesToItsFramesInThePalette) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("scenario_tests_animation_" + std::to_string(getpid()) + ".gif");
    std::filesystem::remove(file);
    std::mt19937 random(7);
    std::vector<bench::Image> frames;
    // The middle frame is one flat grey and the outer two are noise, so the compressed data holds
    // both long runs and rarely repeating pixels.
    for (int i = 0; i < 3; ++i) {
        bench::Image frame(21, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 21; ++x) frame.setArgb(x, y, 0xFF000000u | (i == 1 ? 0x6E6E6Eu : random() & 0xFFFFFFu));
        frames.push_back(std::move(frame));
    }
    {
        bench::GifWriter gif(file, 20);
        for (const bench::Image& f : frames) gif.add(f);
        EXPECT_FALSE(std::filesystem::exists(file)) << "the file appears only when complete";
        gif.finish();
        EXPECT_EQ(gif.frames(), 3u);
    }
    const DecodedGif decoded = decodeGif(file);
    EXPECT_EQ(decoded.width, 21);
    EXPECT_EQ(decoded.height, 10);
    EXPECT_EQ(decoded.loopCount, 0) << "loops for ever";
    ASSERT_EQ(decoded.frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(decoded.delaysCs[i], 20);
        // A frame is stored row by row, 21 pixels to a row, so pixel (3, 2) is at 2 * 21 + 3 = 45.
        // The expected value is the source colour passed through the palette, since random colours
        // need not survive it exactly.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(decoded.frames[i][static_cast<size_t>(y * 21 + x)],
                          bench::gifPaletteColour(bench::gifPaletteIndex(frames[i].argb(x, y) & 0xFFFFFF)))
                    << "frame " << i << " pixel " << x << "," << y;
    }
    std::filesystem::remove(file);
}

TEST(Pictures, AnUnfinishedAnimationLeavesNoFileAndKeepsAnEarlierOne) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("scenario_tests_unfinished_" + std::to_string(getpid()) + ".gif");
    { std::ofstream(file) << "earlier"; }
    {
        bench::GifWriter gif(file, 20);
        gif.add(bench::Image(8, 8));
    }  // a run that failed: no finish()
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    std::filesystem::remove(file);
}

TEST(Pictures, PanelPutsEachGaugeInItsBox) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}, "panelLights": true})");
    Flight flight(testPanel(), GAUGES_DIR, worldSetup(s));
    flight.runPasses();
    // The items hold raw pointers to these sources and to the gauges' last frames, so sources and
    // flight must both outlive renderPanel. The sources live on the heap, so the vector may grow
    // without moving them.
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
    // The points lie 3 pixels above the range gauge's box, 3 pixels left of it at half height, and
    // 2 pixels inside its top edge.
    EXPECT_EQ(panel.argb(2, range.panelY - 3), bench::kPanelBackgroundArgb);
    EXPECT_EQ(panel.argb(range.panelX - 3, range.panelY + range.heightPx / 2), bench::kPanelBackgroundArgb);
    EXPECT_NE(panel.argb(range.panelX + range.widthPx / 2, range.panelY + 2), bench::kPanelBackgroundArgb);
    EXPECT_NE(panel.argb(162, 165), bench::kPanelBackgroundArgb);
}

TEST(Pictures, AGaugeScaledUpOnAPanelIsFilteredNotBlocky) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    Flight flight(testPanel(), GAUGES_DIR, worldSetup(s));
    flight.runPasses();
    const PanelGauge& ehsi = flight.gauges().at(0);
    const auto bitmaps = bench::bitmapSourceFor(ehsi.instance->module());
    // At scale 2, nearest sampling repeats every face pixel in a 2 x 2 block; filtering does not.
    const auto unlikeNeighbours = [&](bool smooth) {
        bench::RenderOptions options;
        options.scale = 2.0;
        options.smoothScaling = smooth;
        const bench::Image face = bench::renderFrame(ehsi.instance->lastFrame(), *bitmaps, 325, 325, options);
        size_t unlike = 0;
        for (int y = 0; y < face.height(); y += 7)
            for (int x = 0; x + 1 < face.width(); x += 2) unlike += face.argb(x, y) != face.argb(x + 1, y) ? 1 : 0;
        return unlike;
    };
    const size_t blocky = unlikeNeighbours(false), filtered = unlikeNeighbours(true);
    // The bound is a ratio, as the counts depend on what the gauge shows: 100 unlike pairs when
    // blocky would need at least 201 when filtered.
    EXPECT_GT(filtered, 2 * blocky) << "blocky " << blocky << ", filtered " << filtered;
}

TEST(Pictures, TheBackdropShowsPlaceholdersTitlesAndHiddenWindows) {
    // A single colour, so stretching 4 x 2 to 200 x 100 gives the same value wherever the window
    // is tested.
    bench::Image background(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) background.setArgb(x, y, 0xFF3366AAu);
    bench::PanelBackdrop backdrop;
    // The y of 22 leaves room above the window for its title strip of 22 pixels. The backdrop
    // points to background, which must live until the panel is drawn.
    backdrop.windows.push_back({.x = 0, .y = 22, .widthPx = 200, .heightPx = 100, .titleHeightPx = 22, .title = "Main",
                                .hiddenAtStart = false, .background = &background});
    backdrop.windows.push_back({.x = 210, .y = 22, .widthPx = 100, .heightPx = 100, .titleHeightPx = 22, .title = "Radio",
                                .hiddenAtStart = true, .background = nullptr});
    backdrop.placeholders.push_back({.x = 20, .y = 40, .widthPx = 60, .heightPx = 60, .label = "Some_Radio!Stack"});
    const bench::Image panel = bench::renderPanel(310, 122, {}, backdrop);
    EXPECT_EQ(panel.argb(100, 72), 0xFF3366AAu) << "the background stretched over the window";
    EXPECT_EQ(panel.argb(199, 72) & 0xFF000000u, 0xFF000000u);
    EXPECT_NE(panel.argb(22, 70), 0xFF3366AAu) << "the placeholder's box over it";
    EXPECT_NE(panel.argb(100, 4), bench::kPanelBackgroundArgb) << "the title strip";
    int outlined = 0;  // a dashed line
    // Counts the painted pixels over 80 rows of the hidden window's left edge. The dashes leave
    // gaps, so more than 30 is enough.
    for (int y = 30; y < 110; ++y) outlined += panel.argb(210, y) != bench::kPanelBackgroundArgb ? 1 : 0;
    EXPECT_GT(outlined, 30) << "the hidden window's outline";
    EXPECT_EQ(panel.argb(260, 60), bench::kPanelBackgroundArgb);
}

TEST(Pictures, LongCaptionsWrapOntoMoreLines) {
    std::vector<bench::SheetTile> shortCaptions, longCaptions;
    for (int i = 0; i < 2; ++i) {
        shortCaptions.push_back({bench::Image(120, 30), "short"});
        longCaptions.push_back({bench::Image(120, 30), "a caption far too long for one line of a tile this narrow, wrapped"});
    }
    const bench::Image one = bench::contactSheet(shortCaptions, 2, "t"), more = bench::contactSheet(longCaptions, 2, "t");
    EXPECT_EQ(more.width(), one.width());
    EXPECT_GT(more.height(), one.height() + 30) << "two or more lines more";
}

TEST(Pictures, ContactSheetAndPlotComeOutAtTheirSizes) {
    std::vector<bench::SheetTile> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back({bench::Image(40, 30), "tile " + std::to_string(i)});
    const bench::Image sheet = bench::contactSheet(tiles, 2, "title");
    // Five tiles in two columns make three rows: with margins, the width must lie between 80 and
    // 180 and the height above 90.
    EXPECT_GT(sheet.width(), 2 * 40);
    EXPECT_LT(sheet.width(), 3 * 40 + 60);
    EXPECT_GT(sheet.height(), 3 * 30);
    const bench::Image empty = bench::contactSheet({}, 4, "nothing marked");
    EXPECT_GT(empty.width(), 0);

    // The NAN in the middle, at the time of the mark, must not keep the plot from being drawn.
    bench::PlotSeries curve{.title = "D", .unit = "units", .points = {{0, 1}, {5, NAN}, {10, -1}}, .rgb = 0x00FF00, .range = {}};
    const bench::Image plot = bench::timePlot({curve, curve}, {{5.0, "mark"}}, 0, 10, 600, 400, "plot");
    EXPECT_EQ(plot.width(), 600);
    EXPECT_EQ(plot.height(), 400);
    EXPECT_THROW(bench::timePlot({curve}, {}, 0, 10, 0, 400, "too small"), bench::RenderError);
}

TEST(Pictures, TimeAxisStepsAreRoundNumbers) {
    // The span divided by the number of steps is rounded up here to 1, 2 or 5 times a power of
    // ten: 100 / 5 = 20 stays, 1 / 4 = 0.25 becomes 0.5, 260 / 4 = 65 becomes 100. A span of 0 or
    // NAN gives 1, as a step of that size could not move along an axis.
    EXPECT_DOUBLE_EQ(bench::niceStep(100.0, 5), 20.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(1.0, 4), 0.5);
    EXPECT_DOUBLE_EQ(bench::niceStep(260.0, 4), 100.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(0.0, 4), 1.0);
    EXPECT_DOUBLE_EQ(bench::niceStep(NAN, 4), 1.0);
}

}  // namespace
}  // namespace scenario_tests
