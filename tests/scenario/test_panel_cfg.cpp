// panel.cfg files: what a good one places where, and what a bad one is told (file, line, what).
#include <gtest/gtest.h>

#include <fstream>

#include "bench/scenario/flight.h"
#include "bench/scenario/panel_cfg.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

TEST(PanelConfig, ReadsWindowsGaugesAndSizesAsTheSimulatorWritesThem) {
    const PanelConfig p = parsePanelConfig(
        "// a comment line\r\n"
        "[Window Titles]\r\n"
        "Window00=Main Panel\r\n"
        "\r\n"
        "[WINDOW00]\r\n"
        "SIZE_MM=400, 380 ; trailing comment\r\n"
        "visible=1\r\n"
        "Gauge01=tovrel!Tovrel,  87, 332, 150\r\n"
        "gauge00=orvane_ehsi!ehsi, 0, 0, 325, 325 // the EHSI\r\n"
        "[Window01]\r\n"
        "gauge00 = tovrel ! Tovrel , -5 , 7\r\n",
        "good.cfg");
    ASSERT_EQ(p.windows.size(), 2u);
    const PanelWindow& w = p.windows[0];
    EXPECT_EQ(w.section, "WINDOW00");
    EXPECT_EQ(w.widthPx, 400);
    EXPECT_EQ(w.heightPx, 380);
    ASSERT_EQ(w.gauges.size(), 2u);
    // In the order of their numbers, not of their lines.
    EXPECT_EQ(w.gauges[0].module, "orvane_ehsi");
    EXPECT_EQ(w.gauges[0].gauge, "ehsi");
    EXPECT_EQ(w.gauges[0].width, 325);
    EXPECT_EQ(w.gauges[0].height, 325);
    EXPECT_EQ(w.gauges[0].line, 9);
    EXPECT_EQ(w.gauges[1].gauge, "Tovrel");
    EXPECT_EQ(w.gauges[1].x, 87);
    EXPECT_EQ(w.gauges[1].width, 150);
    EXPECT_FALSE(w.gauges[1].height.has_value());
    const GaugePlacement& g = p.windows[1].gauges.at(0);
    EXPECT_EQ(g.module, "tovrel");
    EXPECT_EQ(g.gauge, "Tovrel");
    EXPECT_EQ(g.x, -5);
    EXPECT_EQ(g.y, 7);
    EXPECT_FALSE(g.width.has_value());
    EXPECT_FALSE(p.windows[1].widthPx.has_value());
}

struct BadPanel {
    const char* line;    // put on line 3, after a good window header
    const char* what;
};

const BadPanel kBadPanels[] = {
    {"gauge00=orvane_ehsi!ehsi, 0", "gauge00 takes module!gauge, x, y[, width[, height]]"},
    {"gauge00=orvane_ehsi!ehsi, 0, 0, 1, 2, 3", "takes module!gauge, x, y"},
    {"gauge00=orvane_ehsi ehsi, 0, 0", "'orvane_ehsi ehsi' is not module!gauge"},
    {"gauge00=!ehsi, 0, 0", "the module name is missing"},
    {"gauge00=orvane_ehsi!, 0, 0", "the gauge name is missing"},
    {"gauge00=../orvane_ehsi!ehsi, 0, 0", "must be a plain name"},
    {"gauge00=orvane_ehsi!ehsi, left, 0", "x must be a whole number, not 'left'"},
    {"gauge00=orvane_ehsi!ehsi, 0, 1.5", "y must be a whole number, not '1.5'"},
    {"gauge00=orvane_ehsi!ehsi, 0, 0, 0", "width 0 is outside 1 .. 8192"},
    {"gauge00=orvane_ehsi!ehsi, 0, 0, 325, 99999", "height 99999 is outside"},
    {"gauge00=orvane_ehsi!ehsi, 99999999999, 0", "x must be a whole number"},
    {"gauge123456=orvane_ehsi!ehsi, 0, 0", "gauge number 123456 is outside"},
    {"size_mm=325", "size_mm takes width,height"},
    {"size_mm=325,0", "size_mm height 0 is outside"},
    {"[Window01", "lacks its closing ']'"},
    {"[]", "empty section name"},
    {"[window00]", "section [window00] appears twice"},
    {"just words", "expected [Section] or key=value, found 'just words'"},
    {"=orvane_ehsi!ehsi, 0, 0", "a key is missing"},
    {"gauge01=orvane_ehsi!ehsi, 0, 0", "gauge01 appears twice in [Window00]"},
};

TEST(PanelConfig, RefusesMalformedLinesNamingFileLineAndFault) {
    for (const BadPanel& b : kBadPanels) {
        SCOPED_TRACE(b.line);
        const std::string text = std::string("[Window00]\ngauge01=tovrel!Tovrel, 0, 0\n") + b.line + "\n";
        try {
            parsePanelConfig(text, "bad.cfg");
            ADD_FAILURE() << "taken";
        } catch (const PanelConfigError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("bad.cfg:3: ", 0), 0u) << message;
            EXPECT_NE(message.find(b.what), std::string::npos) << message;
        }
    }
}

TEST(PanelConfig, RefusesFilesThatPlaceNothingOrCannotBeRead) {
    struct Case { const char* text; const char* what; };
    for (const Case& c : {Case{"", "places no gauge"}, Case{"[Window00]\nsize_mm=10,10\n", "places no gauge"},
                          Case{"gauge00=a!b, 0, 0\n", "bad.cfg:1: 'gauge00' stands outside any [Section]"},
                          Case{"[Views]\ngauge00=a!b, 0, 0\n", "places no gauge"}}) {
        try {
            parsePanelConfig(c.text, "bad.cfg");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const PanelConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(readPanelConfig("/nonexistent/panel.cfg"), PanelConfigError);
}

TEST(PanelConfig, GaugesAreScaledFromTheirFacesAndWindowsStandSideBySide) {
    const PanelConfig p = parsePanelConfig(
        "[Window00]\nsize_mm=325,400\ngauge00=orvane_ehsi!ehsi, 0, 0\ngauge01=tovrel!Tovrel, 10, 330, 98\n"
        "[Window01]\ngauge00=tovrel!Tovrel, 5, 6, 49, 40\n",
        "layout.cfg");
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    Flight flight(p, GAUGES_DIR, worldSetup(s));
    const auto& g = flight.gauges();
    ASSERT_EQ(g.size(), 3u);
    // The EHSI at its default size; the range gauge 98 wide keeps its 49 x 22 face's shape.
    EXPECT_EQ(g[0].faceWidthPx, 325);
    EXPECT_EQ(g[0].faceHeightPx, 325);
    EXPECT_EQ(g[0].widthPx, 325);
    EXPECT_EQ(g[0].heightPx, 325);
    EXPECT_EQ(g[1].faceWidthPx, 49);
    EXPECT_EQ(g[1].faceHeightPx, 22);
    EXPECT_EQ(g[1].widthPx, 98);
    EXPECT_EQ(g[1].heightPx, 44);
    EXPECT_EQ(g[1].label, "Tovrel");
    // The second window starts right of the first (325 wide) with a gap; a given height is kept.
    EXPECT_GT(g[2].panelX, 325 + 5);
    EXPECT_EQ(g[2].panelY, 6);
    EXPECT_EQ(g[2].heightPx, 40);
    EXPECT_EQ(g[2].label, "Tovrel#2");
    EXPECT_EQ(flight.panelHeightPx(), 400);
    EXPECT_EQ(flight.panelWidthPx(), g[2].panelX + 49);
}

TEST(PanelConfig, AModuleOrGaugeThatIsNotThereIsNamedWithItsLine) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    struct Case { const char* text; const char* what; };
    for (const Case& c : {Case{"[Window00]\n\ngauge00=nosuch!ehsi, 0, 0\n", "missing.cfg:3: gauge00: no module nosuch.so"},
                          Case{"[Window00]\ngauge00=orvane_ehsi!EHSI2, 0, 0\n",
                               "missing.cfg:2: gauge00: " GAUGES_DIR "/orvane_ehsi.so has no gauge 'EHSI2' (it has ehsi)"}}) {
        try {
            Flight flight(parsePanelConfig(c.text, "missing.cfg"), GAUGES_DIR, worldSetup(s));
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const PanelConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace scenario_tests
