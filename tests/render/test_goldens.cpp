// Golden pictures of the real gauges in telling states, driven with the same inputs that
// `bench render` takes (each row below can be drawn by hand as `bench render MODULE ARGS...`),
// compared with the PNGs under golden/. UPDATE_GOLDENS=1 rewrites them; see README.md.
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>

#include "bench/cli/inputs_options.h"
#include "bench/render/renderer.h"
#include "support/gauge_bench.h"
#include "golden_compare.h"

namespace {

struct GoldenCase {
    const char* name;  // golden/<name>.png
    const char* module;
    std::vector<std::string> args;
    golden::Tolerance tolerance;
    double scale = 1.0;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

// Every pass rebuilds the readouts (they refresh every 6 ticks), so clicks show at once.
const std::vector<std::string> kEveryPassRefreshes = {"--ticks-per-pass", "6", "--passes", "2"};

// NAV1 on a VOR 25 degrees right of the nose, course 030, heading bug 330, 120 knots.
std::vector<std::string> vorFlight(const std::string& headingDeg) {
    std::vector<std::string> args = {"--set", "81=" + headingDeg, "--set", "107=330", "--set", "45=30",
                                     "--set", "46=0",  "--set", "49=1",   "--set", "47=ABQ",
                                     "--set", "31=12.3", "--set", "43=1", "--set", "40=20",
                                     "--set", "550=25", "--set", "832=61.7"};
    args.insert(args.end(), kEveryPassRefreshes.begin(), kEveryPassRefreshes.end());
    return args;
}

std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Bezel buttons as `--click x,y` takes them: the middle of each box the EHSI module declares.
struct BezelClicks {
    std::string nav, brg, shift;
};
const BezelClicks& bezelClicks() {
    static const BezelClicks clicks = [] {
        testing_support::GaugeBench ehsi("orvane_ehsi", testing_support::ehsiElementNames());
        auto at = [&](const char* control) {
            const PIXPOINT p = ehsi.controlPoint(control);
            return std::to_string(p.x) + "," + std::to_string(p.y);
        };
        return BezelClicks{.nav = at("NAV"), .brg = at("BRG"), .shift = at("SHFT")};
    }();
    return clicks;
}

// Outside the text boxes a golden allows next to nothing: nine of the EHSI's 93680 pixels there.
// Inside them, hinting the same font another way (none, slight, full) changes up to 5% of the
// EHSI's text-box pixels and, on the range gauge's 32 x 9 pixel box, up to 19% at scale 1 and
// 2.4% at scale 3. So the EHSI's texts must keep their place, size and colour, and at scale 3 the
// range gauge's reading must be the same; at scale 1 its glyphs are too small to tell a hinting
// change from another reading.
constexpr golden::Tolerance kEhsiTolerance{.channelDifference = 48, .layerShare = 0.0001, .textShare = 0.10};
constexpr golden::Tolerance kRangeTolerance{.channelDifference = 48, .layerShare = 0.001, .textShare = 0.25};
constexpr golden::Tolerance kRangeScaledTolerance{.channelDifference = 48, .layerShare = 0.001, .textShare = 0.06};

const std::vector<GoldenCase>& goldenCases() {
    const auto& [nav, brg, shift] = bezelClicks();
    static const std::vector<GoldenCase> cases = {
        {"ehsi_heading_000", "orvane_ehsi", vorFlight("0"), kEhsiTolerance},
        {"ehsi_heading_090", "orvane_ehsi", vorFlight("90"), kEhsiTolerance},
        {"ehsi_nav1_ils", "orvane_ehsi",
         plus({"--set", "81=265", "--set", "107=270", "--set", "45=270", "--set", "46=192", "--set", "44=1",
               "--set", "41=-30", "--set", "40=-45", "--set", "49=1", "--set", "47=IBUF", "--set", "31=4.2",
               "--set", "43=1", "--set", "354=1", "--set", "832=72"},
              kEveryPassRefreshes),
         kEhsiTolerance},
        {"ehsi_gps_addon", "orvane_ehsi",
         plus({"--set", "81=85", "--set", "107=90", "--set", "45=90", "--set", "832=80", "--rxp",
               "active=1,distance=23.4,bearing=97,course=92,xtk=0.6,tofrom=1,name=KLOWW", "--click", nav, "--click",
               nav},
              kEveryPassRefreshes),
         kEhsiTolerance},
        {"ehsi_bearing_pointers", "orvane_ehsi",
         plus(vorFlight("0"), {"--set", "20=1", "--set", "39=300", "--click", brg, "--click", shift, "--click", brg,
                               "--click", brg, "--click", brg, "--click", brg, "--click", shift}),
         kEhsiTolerance},
        {"ehsi_failure_20", "orvane_ehsi", plus(vorFlight("0"), {"--fail", "20"}), kEhsiTolerance},
        {"ehsi_lit_bezel", "orvane_ehsi", plus(vorFlight("0"), {"--set", "10=1"}), kEhsiTolerance},
        // Climbing at 5 m/s from 0 towards 10000 ft at 100 m/s: 32.92 nautical miles.
        {"tovrel_distance", "tovrel", {"--set", "65=1280", "--set", "73=0", "--set", "109=10000", "--set", "832=100"},
         kRangeTolerance},
        {"tovrel_no_range", "tovrel", {}, kRangeTolerance},
        {"tovrel_distance_x3", "tovrel", {"--set", "65=1280", "--set", "73=0", "--set", "109=10000", "--set", "832=100"},
         kRangeScaledTolerance, 3.0},
    };
    return cases;
}

const GoldenCase& caseNamed(const std::string& name) {
    for (const GoldenCase& c : goldenCases())
        if (c.name == name) return c;
    throw std::runtime_error("no golden case " + name);
}

struct Drawn {
    bench::Image image;
    std::vector<golden::Box> textBoxes;  // of the strings drawn, in picture pixels
};

Drawn drawGauge(const GoldenCase& c) {
    bench::ManualInputs inputs;
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (!bench::takeInputOption(c.args, i, inputs)) throw std::runtime_error("not an input option: " + c.args[i]);
    }
    bench::PanelHost host;
    bench::ModuleFile& module = host.load(testing_support::modulePath(c.module));
    bench::applyInputs(host, inputs);
    bench::GaugeInstance& gauge = host.place(module);
    bench::runInputs(host, gauge, inputs);
    EXPECT_TRUE(host.problems().empty()) << host.problems().front();
    const bench::FolderBitmapSource bitmaps(bench::FolderBitmapSource::folderBeside(module.path()));
    const auto [w, h] = bench::faceSize(gauge.lastFrame(), bitmaps);
    bench::RenderNotes notes;
    Drawn drawn{bench::renderFrame(gauge.lastFrame(), bitmaps, w, h, {.scale = c.scale}, &notes), {}};
    EXPECT_TRUE(notes.skipped.empty()) << notes.skipped.front();
    drawn.textBoxes = bench::textBoxes(gauge.lastFrame(), c.scale, bench::StringsTaken::drawn);
    return drawn;
}

golden::Comparison compareCases(const GoldenCase& a, const GoldenCase& b, const golden::Tolerance& tolerance) {
    const Drawn first = drawGauge(a), second = drawGauge(b);
    return golden::compare(first.image, second.image, first.textBoxes, tolerance.channelDifference);
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, PictureMatches) {
    const GoldenCase& c = GetParam();
    const Drawn drawn = drawGauge(c);
    const std::string mismatch = golden::check(drawn.image, drawn.textBoxes, c.name, GOLDEN_DIR, GOLDEN_OUTPUT_DIR, c.tolerance);
    EXPECT_EQ(mismatch, "");
    if (golden::updating()) std::cout << "rewrote " << GOLDEN_DIR << "/" << c.name << ".png\n";
}

INSTANTIATE_TEST_SUITE_P(renderGauges, Golden, testing::ValuesIn(goldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

GoldenCase varied(const std::string& name, const std::vector<std::string>& moreArgs) {
    GoldenCase c = caseNamed(name);
    c.args = plus(c.args, moreArgs);
    return c;
}

// The comparison itself: what it lets pass and what it catches.
TEST(renderGoldenComparison, GlyphEdgesInsideTextBoxesPass) {
    const GoldenCase& heading0 = caseNamed("ehsi_heading_000");
    const Drawn base = drawGauge(heading0);
    Drawn nudged = drawGauge(heading0);
    ASSERT_FALSE(nudged.textBoxes.empty());
    const golden::Box& box = nudged.textBoxes.front();
    for (int x = box.x; x < box.x + box.width; x += 3) nudged.image.setArgb(x, box.y + box.height / 2, 0xFFFFFFFF);
    EXPECT_TRUE(golden::compare(nudged.image, base.image, base.textBoxes, kEhsiTolerance.channelDifference).within(kEhsiTolerance));
}

struct Change {
    const char* what;
    const char* golden;
    std::vector<std::string> args;
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.what; }

class renderGoldenCatches : public testing::TestWithParam<Change> {};

TEST_P(renderGoldenCatches, ASmallChange) {
    const Change& change = GetParam();
    const GoldenCase& base = caseNamed(change.golden);
    const golden::Comparison result = compareCases(varied(change.golden, change.args), base, base.tolerance);
    EXPECT_FALSE(result.within(base.tolerance)) << change.what << ": " << result.layerDiffering << " pixels outside the texts, "
                                                << result.textDiffering << " inside";
}

INSTANTIATE_TEST_SUITE_P(
    Layers, renderGoldenCatches,
    testing::Values(Change{"card a degree round", "ehsi_heading_000", {"--set", "81=1"}},
                    Change{"heading bug a degree round", "ehsi_heading_000", {"--set", "107=331"}},
                    Change{"course pointer a degree round", "ehsi_heading_000", {"--set", "45=31"}},
                    Change{"deviation bar a pixel over", "ehsi_heading_000", {"--set", "40=22.5"}},
                    Change{"FROM instead of TO", "ehsi_heading_000", {"--set", "43=2"}},
                    Change{"middle marker instead of outer", "ehsi_nav1_ils", {"--set", "354=2"}},
                    Change{"glideslope pointer two pixels down", "ehsi_nav1_ils", {"--set", "41=-26.7"}},
                    Change{"lateral deviation bar a pixel over", "ehsi_nav1_ils", {"--set", "40=-43"}},
                    Change{"another distance", "tovrel_distance_x3", {"--set", "832=110"}},
                    Change{"no distance", "tovrel_distance_x3", {"--set", "65=0"}}),
    [](const testing::TestParamInfo<Change>& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(renderGoldenComparison, PicturesOfAnotherSizeNeverMatch) {
    const Drawn base = drawGauge(caseNamed("tovrel_distance"));
    const bench::Image wider(base.image.width() + 1, base.image.height());
    EXPECT_FALSE(golden::compare(wider, base.image, base.textBoxes, kRangeTolerance.channelDifference).within(kRangeTolerance));
}

}  // namespace
