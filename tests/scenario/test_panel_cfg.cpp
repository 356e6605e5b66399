// panel.cfg files: what a good one places where, and what a bad one is told (file, line, what).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/scenario/flight.h"
#include "bench/scenario/panel_cfg.h"
#include "flight_fixture.h"

namespace scenario_tests {
namespace {

using namespace bench::scenario;

// Feeds panel text to parsePanelConfig and readPanelConfig and checks the windows, gauges,
// warnings and errors that come out, then hands parsed panels to Flight and checks the layout it
// makes of them. A sound text yields a PanelConfig; a faulty one throws PanelConfigError, whose
// message carries the file name and, where one line is to blame, its number. Flight adds its own
// findings to the parser's: gauges of other makers become placeholders, missing backgrounds become
// warnings, and a panel it cannot lay out is refused with the same exception type. Tests that need
// real files write them to a temporary folder of their own and remove it at the end.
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
    // ASSERT rather than EXPECT, because the lines below index both windows and would read past
    // the end of a shorter vector. [Window Titles] must not be counted as a window although its
    // name begins like one.
    ASSERT_EQ(p.windows.size(), 2u);
    const PanelWindow& w = p.windows[0];
    // Section and key names are matched without regard to case, yet the section keeps the spelling
    // of the file, so messages can quote it as written.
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
    // A width without a height leaves the height empty instead of making it 0, so that the layout
    // can later derive it from the shape of the gauge's face.
    EXPECT_FALSE(w.gauges[1].height.has_value());
    // The number of gauges in this window is not asserted first; at(0) throws on an empty list
    // where [0] would be undefined behaviour.
    const GaugePlacement& g = p.windows[1].gauges.at(0);
    EXPECT_EQ(g.module, "tovrel");
    EXPECT_EQ(g.gauge, "Tovrel");
    // Negative offsets are accepted, and the blanks around '!' and the commas do not become part
    // of the names or numbers.
    EXPECT_EQ(g.x, -5);
    EXPECT_EQ(g.y, 7);
    EXPECT_FALSE(g.width.has_value());
    EXPECT_FALSE(p.windows[1].widthPx.has_value());
}

// One malformed line and a fragment of the message it must cause.
struct BadPanel {
    const char* line;    // put on line 3, after a good window header
    // Looked for anywhere in the message, so an entry may quote just the telling part and leave
    // out the rest of the wording.
    const char* what;
};

// Some entries depend on the two good lines put before them: "[window00]" repeats the header in
// another case, and "gauge01=" repeats a number already taken. 99999999999 does not fit a 32-bit
// int and is refused as no whole number, while 99999 is read and then fails the range check. An
// empty "size_mm=" is an error, unlike an empty "gauge03=", which is skipped with a warning.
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
    {"size_mm=325,1,2", "size_mm takes width[,height]"},
    {"size_mm=", "size_mm takes width[,height], not ''"},
    {"size_mm=325,0", "size_mm height 0 is outside"},
    {"[Window01", "lacks its closing ']'"},
    {"[]", "empty section name"},
    {"[window00]", "section [window00] appears twice"},
    {"just words", "expected [Section] or key=value, found 'just words'"},
    {"=orvane_ehsi!ehsi, 0, 0", "a key is missing"},
    {"gauge01=orvane_ehsi!ehsi, 0, 0", "gauge01 appears twice in [Window00]"},
    {"visible=yes", "visible must be a whole number, not 'yes'"},
    {"visible=2", "visible 2 is outside 0 .. 1"},
    {"position=9", "position 9 is outside 0 .. 8"},
    {"window_size=0.5", "window_size takes two numbers"},
    {"window_size=0.5, 0", "window_size takes two numbers above 0"},
    {"window_pos=left, 0.5", "window_pos must be a number, not 'left'"},
};

// Each entry is tried in a text of its own, so one fault cannot hide another.
TEST(PanelConfig, RefusesMalformedLinesNamingFileLineAndFault) {
    for (const BadPanel& b : kBadPanels) {
        SCOPED_TRACE(b.line);
        const std::string text = std::string("[Window00]\ngauge01=tovrel!Tovrel, 0, 0\n") + b.line + "\n";
        try {
            parsePanelConfig(text, "bad.cfg");
            // Reached when the parser returned without throwing. It is not fatal, so the remaining
            // entries are still tried.
            ADD_FAILURE() << "taken";
        } catch (const PanelConfigError& e) {
            const std::string message = e.what();
            // rfind with start position 0 can match nowhere but at the beginning, which makes this
            // a "starts with" check: the file and line must lead the message.
            EXPECT_EQ(message.rfind("bad.cfg:3: ", 0), 0u) << message;
            EXPECT_NE(message.find(b.what), std::string::npos) << message;
        }
    }
}

// A panel must place at least one gauge in a [WindowNN] section. A gauge line in another section,
// such as [Views], does not count, and one before the first section is a fault of its own with a
// line number.
TEST(PanelConfig, RefusesFilesThatPlaceNothingOrCannotBeRead) {
    struct Case { const char* text; const char* what; };
    // The virtual cockpit case expects the skip notice inside the error text: when the parser
    // throws, no PanelConfig is returned whose warnings could carry it.
    for (const Case& c : {Case{"", "places no gauge"}, Case{"[Window00]\nsize_mm=10,10\n", "places no gauge"},
                          Case{"gauge00=a!b, 0, 0\n", "bad.cfg:1: 'gauge00' stands outside any [Section]"},
                          Case{"[Views]\ngauge00=a!b, 0, 0\n", "places no gauge"},
                          Case{"[VCockpit01]\ngauge00=a!b, 0, 0\n",
                               "places no gauge (no gaugeNN= line in a [WindowNN] section; bad.cfg:2: [VCockpit01] places "
                               "gauges in the virtual cockpit; they are skipped"}}) {
        try {
            parsePanelConfig(c.text, "bad.cfg");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const PanelConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened gives the same exception type as a malformed one, so callers
    // need a single handler.
    EXPECT_THROW(readPanelConfig("/nonexistent/panel.cfg"), PanelConfigError);
}

// An aircraft's own panel file as the simulator's makers write them: a BOM, CRLF lines, comments
// of both kinds, titles, several windows (one hidden, one sized by a single value), a VC section,
// views and colours, and other makers' gauges.
const char kAircraftPanel[] =
    "\xEF\xBB\xBF// Panel of a light twin\r\n"
    "[Window Titles]\r\n"
    "Window00=Main Panel\r\n"
    "Window01=Radio Stack\r\n"
    "Window02=EHSI\r\n"
    "\r\n"
    "[VIEWS]\r\n"
    "VIEW_FORWARD_WINDOWS=MAIN_PANEL,GPS_PANEL\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=twin_background.bmp\r\n"
    "size_mm=400            ; the height follows the background\r\n"
    "position=7\r\n"
    "visible=1\r\n"
    "ident=MAIN_PANEL\r\n"
    "window_size=1.0, 0.5\r\n"
    "window_pos=0.0, 0.5\r\n"
    "gauge00=Cessna!Airspeed,  10, 20\r\n"
    "gauge01=orvane_ehsi!ehsi, 60, 0, 200, 200   // ours\r\n"
    "gauge02=Some_Radio!Stack, 270, 10, 120, 60\r\n"
    "gauge03=\r\n"
    "\r\n"
    "[Window01]\r\n"
    "size_mm=160,60\r\n"
    "visible=0\r\n"
    "ident=10050\r\n"
    "gauge00=TOVREL!Tovrel, 5, 5, 150\r\n"
    "\r\n"
    "[Window02]\r\n"
    "file=missing_background.bmp\r\n"
    "size_mm=100,50\r\n"
    "gauge00=Some_Radio!Stack, 0, 0\r\n"
    "\r\n"
    "[Vcockpit01]\r\n"
    "file=$vc01.bmp\r\n"
    "size_mm=512,512\r\n"
    "pixel_size=512,512\r\n"
    "texture=$vc01\r\n"
    "gauge00=orvane_ehsi!ehsi, 0, 0, 256, 256\r\n"
    "\r\n"
    "[Default View]\r\n"
    "X=0\r\n"
    "Y=0\r\n"
    "SIZE_X=8192\r\n"
    "SIZE_Y=4576\r\n"
    "\r\n"
    "[Color]\r\n"
    "Day=255,255,255\r\n"
    "Night=200,100,100\r\n";

// A 24-bit BMP of the given size, all one colour.
std::string trueColourBmp(int width, int height, uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16; a width of 40 needs 120 and stays at 120.
    const int rowSize = (width * 3 + 3) & ~3;
    // The headers take 54 bytes: 14 for the file header and 40 for the info header. A 40 x 20
    // picture comes to 54 + 120 * 20 = 2454 bytes.
    const uint32_t size = 54 + static_cast<uint32_t>(rowSize * height);
    // Starting from zeros also sets the header fields that are not written below; among them is
    // the compression field, where 0 means plain uncompressed pixels.
    std::string b(size, '\0');
    // Writes the low n bytes of v, least significant first, as BMP wants them whatever the byte
    // order of the machine: 2454 (0x0996) in 4 bytes becomes 96 09 00 00.
    auto put = [&](size_t at, uint32_t v, int n) { for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    // Where the pixels begin, counted from the start of the file; it must agree with the 54 used
    // for the size and in the loop below.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    // A positive height means the rows are stored bottom up. With a single colour the order makes
    // no difference, but a picture with a pattern would have to allow for it.
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // Each row starts at a multiple of rowSize, not of width * 3, so the padding bytes are stepped
    // over and stay zero. 0x336699 is stored as 99 66 33.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(54 + static_cast<size_t>(y * rowSize + x * 3), rgb, 3);  // blue, green, red
    return b;
}

// Parses the text without any file on disk, so the backgrounds it names play no part here;
// sections such as [VIEWS] and [Color] must pass without a warning.
TEST(PanelConfig, ReadsAnAircraftsOwnPanelFile) {
    const PanelConfig p = parsePanelConfig(kAircraftPanel, "twin.cfg");
    ASSERT_EQ(p.windows.size(), 3u) << "the VC section is not a window";
    const PanelWindow& main = p.windows[0];
    // The title comes from the [Window Titles] section at the top of the text, matched to the
    // window by its Window00 key.
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.file, "twin_background.bmp");
    EXPECT_EQ(main.widthPx, 400);
    // size_mm=400 gives a width alone. The height stays open here, since it depends on the
    // background picture, which the parser does not supply.
    EXPECT_FALSE(main.heightPx.has_value());
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(main.ident, "MAIN_PANEL");
    // Both optionals are checked before the lines below dereference them.
    ASSERT_TRUE(main.windowSize && main.windowPos);
    EXPECT_DOUBLE_EQ(main.windowSize->second, 0.5);
    EXPECT_DOUBLE_EQ(main.windowPos->second, 0.5);
    ASSERT_EQ(main.gauges.size(), 3u) << "the empty gauge03= places nothing";
    EXPECT_EQ(main.gauges[0].module, "Cessna");
    EXPECT_EQ(main.gauges[0].line, 18);
    EXPECT_EQ(p.windows[1].title, "Radio Stack");
    EXPECT_FALSE(p.windows[1].visible);
    // The ident stays text even when it consists of digits.
    EXPECT_EQ(p.windows[1].ident, "10050");
    EXPECT_EQ(p.windows[2].title, "EHSI");
    // The warnings come in the order of their lines, 21 before 39, and are compared in full
    // because users read them as they stand.
    ASSERT_EQ(p.warnings.size(), 2u);
    EXPECT_EQ(p.warnings[0], "twin.cfg:21: gauge03 places nothing (no module!gauge); skipped");
    EXPECT_EQ(p.warnings[1], "twin.cfg:39: [Vcockpit01] places gauges in the virtual cockpit; they are skipped (the bench "
                             "draws the panel's [WindowNN] windows only)");
}

TEST(PanelConfig, LinesMayEndInCrAloneOrLfAndTheBomIsSkipped) {
    // The three texts cover CR alone with a byte order mark, LF with no line end after the last
    // line, and a mixture of CRLF, CR and LF within one text. All must give the same window.
    for (const char* text : {"\xEF\xBB\xBF[Window00]\rsize_mm=10,20\rgauge00=tovrel!Tovrel, 1, 2\r",
                             "[Window00]\nsize_mm=10,20\ngauge00=tovrel!Tovrel, 1, 2",
                             "[Window00]\r\n\r\nsize_mm=10,20\rgauge00=tovrel!Tovrel, 1, 2\n"}) {
        SCOPED_TRACE(text);
        const PanelConfig p = parsePanelConfig(text, "endings.cfg");
        ASSERT_EQ(p.windows.size(), 1u);
        // Comparing the optional itself is enough: an empty one is unequal to 20 and fails the
        // check without being dereferenced.
        EXPECT_EQ(p.windows[0].heightPx, 20);
        ASSERT_EQ(p.windows[0].gauges.size(), 1u);
        EXPECT_EQ(p.windows[0].gauges[0].y, 2);
    }
    // The line numbers count CR-only lines as lines.
    try {
        parsePanelConfig("[Window00]\rgauge00=tovrel!Tovrel, 0, 0\rgauge01=bad\r", "cr.cfg");
        ADD_FAILURE() << "taken";
    } catch (const PanelConfigError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cr.cfg:3: ", 0), 0u) << e.what();
    }
}

TEST(PanelConfig, OtherMakersGaugesAreLabelledPlaceholdersAndBackgroundsAreDrawnBehind) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scenario_tests_twin_panel_" + std::to_string(getpid()));
    // A failed ASSERT returns before the cleanup at the end, so a folder left by an earlier
    // process with the same id is cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Binary mode keeps the CRLF ends as they are. The temporary stream is destroyed at the end of
    // the statement, which flushes and closes the file before it is read back.
    std::ofstream(dir / "panel.cfg", std::ios::binary) << kAircraftPanel;
    std::ofstream(dir / "twin_background.bmp", std::ios::binary) << trueColourBmp(40, 20, 0x336699);
    // Read from disk this time, because the backgrounds are looked for in the folder of the panel
    // file. missing_background.bmp is left unwritten on purpose.
    const PanelConfig p = readPanelConfig(dir / "panel.cfg");
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    Flight flight(p, GAUGES_DIR, worldSetup(s));

    // Ours are flown (the module found without regard to case), the others kept as boxes.
    ASSERT_EQ(flight.gauges().size(), 2u);
    EXPECT_EQ(flight.gauges()[0].label, "ehsi");
    EXPECT_EQ(flight.gauges()[1].label, "Tovrel");
    // Placeholders follow the order of the file over all windows: two from [Window00] and one from
    // [Window02].
    ASSERT_EQ(flight.placeholders().size(), 3u);
    EXPECT_EQ(flight.placeholders()[0].name, "Cessna!Airspeed");
    EXPECT_EQ(flight.placeholders()[1].name, "Some_Radio!Stack");
    EXPECT_EQ(flight.placeholders()[1].widthPx, 120);
    EXPECT_EQ(flight.placeholders()[1].heightPx, 60);

    // One warning per other maker's gauge naming its line, one for the virtual cockpit's gauges, one for
    // the missing background.
    std::vector<std::string> expected = {
        ":21: gauge03 places nothing", ":39: [Vcockpit01] places gauges in the virtual cockpit; they are skipped",
        ":18: gauge00: Cessna!Airspeed is drawn as a placeholder",
        ":20: gauge02: Some_Radio!Stack is drawn as a placeholder", ":32: gauge00: Some_Radio!Stack is drawn as a placeholder",
        ":30: the background " + (dir / "missing_background.bmp").string() + " is not there"};
    // The parser's warnings come first, then the placeholders, then the background. Equal counts
    // rule out extra warnings and keep the index in the loop below within range.
    ASSERT_EQ(flight.warnings().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(flight.warnings()[i].find(expected[i]), std::string::npos) << flight.warnings()[i];

    // Three windows side by side under title strips; size_mm=400 with a 40 x 20 background is 400 x 200.
    const auto& w = flight.windows();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].title, "Main Panel");
    EXPECT_EQ(w[0].widthPx, 400);
    // The height follows the background's shape: 400 * 20 / 40 = 200.
    EXPECT_EQ(w[0].heightPx, 200);
    ASSERT_TRUE(w[0].background);
    EXPECT_EQ(w[0].background->pixels.at(0), 0x336699u);
    // visible=0 marks the window but does not remove it: it keeps its place in the row, and its
    // gauge is flown.
    EXPECT_TRUE(w[1].hiddenAtStart);
    EXPECT_FALSE(w[2].background);
    EXPECT_EQ(w[0].titleHeightPx, kWindowTitleHeightPx);
    EXPECT_EQ(flight.gauges()[0].panelX, 60);
    // The gauge's y is 0 in the file; the title strip above the window pushes it down by the
    // strip's height.
    EXPECT_EQ(flight.gauges()[0].panelY, kWindowTitleHeightPx);
    // Only "right of the first window" is asked for, so the width of the gap may change without
    // touching this test.
    EXPECT_GT(w[1].panelX, 400);
    EXPECT_EQ(flight.gauges()[1].panelX, w[1].panelX + 5);
    EXPECT_GT(w[2].panelX, w[1].panelX + 160);
    // The tallest window sets the height: 200 against 60 and 50, plus one title strip.
    EXPECT_EQ(flight.panelHeightPx(), kWindowTitleHeightPx + 200);
    std::filesystem::remove_all(dir);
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
    // No width or height in the file, so the gauge is drawn at the size of its face.
    EXPECT_EQ(g[0].widthPx, 325);
    EXPECT_EQ(g[0].heightPx, 325);
    EXPECT_EQ(g[1].faceWidthPx, 49);
    EXPECT_EQ(g[1].faceHeightPx, 22);
    EXPECT_EQ(g[1].widthPx, 98);
    // 98 is twice the face width of 49, so the height becomes 2 * 22 = 44.
    EXPECT_EQ(g[1].heightPx, 44);
    EXPECT_EQ(g[1].label, "Tovrel");
    // The second window starts right of the first (325 wide) with a gap; a given height is kept.
    EXPECT_GT(g[2].panelX, 325 + 5);
    EXPECT_EQ(g[2].panelY, kWindowTitleHeightPx + 6) << "below the window's title strip";
    // With both sizes given, the face's shape is not kept: 49 x 40 stands although the face is 49
    // x 22.
    EXPECT_EQ(g[2].heightPx, 40);
    // A second copy of the same gauge gets a numbered label, so that the two can be told apart.
    EXPECT_EQ(g[2].label, "Tovrel#2");
    EXPECT_EQ(flight.panelHeightPx(), kWindowTitleHeightPx + 400);
    // [Window01] has neither size_mm nor a background, so its width comes from its gauge and the
    // panel ends at that gauge's right edge.
    EXPECT_EQ(flight.panelWidthPx(), g[2].panelX + 49);
}

// Windows of the largest size side by side: 127 of them still fit (drawn scaled, see the run's
// tests), 128 are wider than the bench lays out and are refused naming the window from which on.
TEST(PanelConfig, APanelWiderThanTheBenchLaysOutIsRefusedWithItsWindow) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    // Builds n windows numbered 0 to n - 1. The first holds the single gauge, without which the
    // text would be refused for placing none; the others are empty and just take up width.
    const auto windows = [](int n) {
        std::string text = "[Window00]\nsize_mm=8192,10\ngauge00=tovrel!Tovrel, 0, 0\n";
        for (int i = 1; i < n; ++i) text += "[Window" + std::to_string(i) + "]\nsize_mm=8192,10\n";
        return text;
    };
    {
        // The enclosing block ends this flight before the next one is constructed.
        const Flight fits(parsePanelConfig(windows(127), "wide.cfg"), GAUGES_DIR, worldSetup(s));
        // 126 gaps of 10 between 127 windows: 1040384 + 1260 = 1041644, under the limit of
        // 1048576.
        EXPECT_EQ(fits.panelWidthPx(), 127 * 8192 + 126 * 10);
        EXPECT_EQ(fits.pictureWidthPx(), kMaxPanelSidePx);
        // The picture is capped while the panel keeps its full width, so the scale is 8192 /
        // 1041644, about 0.0079.
        EXPECT_NEAR(fits.pictureScale(), 8192.0 / fits.panelWidthPx(), 1e-12);
    }
    try {
        Flight tooWide(parsePanelConfig(windows(128), "wide.cfg"), GAUGES_DIR, worldSetup(s));
        ADD_FAILURE() << "a panel " << tooWide.panelWidthPx() << " pixels wide was laid out";
    } catch (const PanelConfigError& e) {
        // 128 * 8192 is exactly 1048576, so it is the 127 gaps that push the row over the limit.
        // The numbers start at 0, which makes the 128th window [Window127].
        EXPECT_NE(std::string(e.what()).find("wide.cfg: the windows side by side are wider than the bench lays out (1048576 pixels) from [Window127] on"),
                  std::string::npos)
            << e.what();
    }
}

// A module that is not found normally turns its gauge into a placeholder, but a panel left with no
// gauge of ours is refused. A module that is found but lacks the named gauge is refused at once,
// with the line and the gauges it does have.
TEST(PanelConfig, AGaugeOurModuleLacksOrAPanelWithNoneOfOursIsRefusedWithItsLine) {
    const Scenario s = scenarioFrom(R"({"duration": 1, "aircraft": {"lat": 47.6, "lon": -122.3}})");
    struct Case { const char* text; const char* what; };
    for (const Case& c : {Case{"[Window00]\n\ngauge00=nosuch!ehsi, 0, 0\n",
                               "missing.cfg: places none of the gauges in " GAUGES_DIR " (looked there for nosuch.so or nosuch.gau for nosuch!ehsi)"},
                          Case{"[Window00]\ngauge00=orvane_ehsi!EHSI2, 0, 0\n",
                               "missing.cfg:2: gauge00: " GAUGES_DIR "/orvane_ehsi.so has no gauge 'EHSI2' (it has ehsi)"}}) {
        try {
            // Both texts are well formed; the faults show when Flight looks for the modules.
            Flight flight(parsePanelConfig(c.text, "missing.cfg"), GAUGES_DIR, worldSetup(s));
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const PanelConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

TEST(PanelConfig, AFolderIsNotAPanelFile) {
    try {
        // The temporary folder exists, so this differs from the missing file tested above: the
        // message must say what the path is.
        readPanelConfig(std::filesystem::temp_directory_path());
        ADD_FAILURE() << "taken";
    } catch (const PanelConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("is a folder, not a panel file"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace scenario_tests
