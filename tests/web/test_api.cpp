// The live bench's JSON API through HTTP: what the state says, what clicks and flight commands
// do, how malformed and foreign requests are answered, and many clients at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "web_fixture.h"

namespace web_tests {
namespace {

using namespace std::chrono_literals;

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    // Eight signature bytes, then the first chunk's length and type at four bytes each, put the
    // width at 16 and the height at 20, so 24 bytes are the fewest that hold both.
    EXPECT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG numbers are big-endian. Each byte goes through uint8_t first: where char is signed, 0x80
    // would otherwise widen to 0xFFFFFF80 and its ones would spoil the higher bytes. The bytes 00
    // 00 01 45 give 256 + 69 = 325.
    const auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

// Points into the given state, so the caller must keep that state in a variable while it uses the
// result. A temporary would be gone by the next statement. Null when no entry has the token.
const json* tokenEntry(const json& state, int token) {
    for (const json& t : state["tokens"])
        if (t["token"] == token) return &t;
    return nullptr;
}

TEST(Api, StateAtTheStartShowsTheScenariosWorldAndBothGauges) {
    // Paused from the first moment, so the flight stays at tick 0 however long the requests take,
    // and the values below can be compared exactly.
    Served s(builtInSetup(/*paused=*/true));
    const json st = s.get("/api/state");
    EXPECT_EQ(st["timeS"], 0.0);
    EXPECT_EQ(st["running"], false);
    EXPECT_EQ(st["speed"], 1.0);
    // 24 * 60 + 30 = 1470 seconds.
    EXPECT_EQ(st["durationS"], 1470.0);  // "24:30" in scenarios/default.json
    // scenarios/default.json: out of KSEA on SEA R-343, NAV2 on PAE, ADF on BF, climbing to 6000.
    EXPECT_NEAR(st["aircraft"]["latDeg"].get<double>(), 47.4350, 1e-3);
    EXPECT_NEAR(st["aircraft"]["altitudeFt"].get<double>(), 500.0, 1.0);
    EXPECT_EQ(st["autopilot"]["lateralMode"], "nav");
    EXPECT_EQ(st["autopilot"]["selectedAltitudeFt"], 6000.0);
    EXPECT_EQ(st["radios"]["nav1"]["ident"], "SEA");
    EXPECT_EQ(st["radios"]["nav1"]["received"], true);
    EXPECT_EQ(st["radios"]["nav1"]["courseDeg"], 343.0);
    EXPECT_EQ(st["radios"]["nav2"]["station"]["ident"], "PAE");
    EXPECT_EQ(st["gps"]["addon"], "inactive");
    EXPECT_EQ(st["gps"]["simulator"]["installed"], true);
    EXPECT_EQ(st["gps"]["waypoint"], "PARNO");
    EXPECT_EQ(st["panelLights"], false);
    EXPECT_TRUE(st["failures"].empty());
    // The gauges by panel name, under the trace's column names.
    const json& ehsi = st["gauges"]["ehsi"];
    EXPECT_EQ(ehsi["nav_source"], "VOR1");
    // The gauge reports its readout as text, while the radio above gives the same course as the
    // number 343.0. Comparing with a number here would fail.
    EXPECT_EQ(ehsi["course"], "343");
    EXPECT_EQ(ehsi["heading_bug"], "341");
    EXPECT_TRUE(ehsi["deviation"].is_number());
    EXPECT_TRUE(ehsi["shift"].is_boolean());
    EXPECT_TRUE(st["gauges"]["Tovrel"]["text"].is_string());
    // Tokens the gauges read: NAV1's course (45) in degrees, its ident (47) as text.
    const json* course = tokenEntry(st, 45);
    // ASSERT rather than EXPECT, as the next lines dereference the pointer.
    ASSERT_NE(course, nullptr);
    EXPECT_EQ((*course)["name"], "VOR1_OBI");
    EXPECT_EQ((*course)["unit"], "deg");
    EXPECT_EQ((*course)["value"], 343.0);
    const json* ident = tokenEntry(st, 47);
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ((*ident)["value"], "SEA");
    // The list also takes the reports of entries that failed in flight (see
    // FailedEntriesAreReportedTheNewestKept). At the start it holds just one line for each of the
    // two modules.
    EXPECT_EQ(st["modules"].size(), 2u);
}

TEST(Api, InfoLaysOutThePanelWithTheGaugesMouseAreas) {
    Served s(builtInSetup(true));
    const json info = s.get("/api/info");
    EXPECT_EQ(info["scenario"]["name"], "default");
    EXPECT_FALSE(info["marks"].empty());
    // The failures to put into effect: the keys both gauges declare (panel electrics, avionics).
    EXPECT_EQ(info["failures"], json::parse(R"([{"id": 20, "label": "panel electrics"}, {"id": 21, "label": "avionics"}])"));
    const json& gauges = info["panel"]["gauges"];
    // Must stop the test on a mismatch: the lines below index both gauges, and a const json does
    // not check an index or add a missing entry.
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(gauges[0]["label"], "ehsi");
    EXPECT_EQ(gauges[0]["widthPx"], 325);  // scenarios/panel.cfg: gauge00=orvane_ehsi!ehsi, 0, 0, 325, 325
    EXPECT_EQ(gauges[1]["label"], "Tovrel");
    EXPECT_EQ(gauges[1]["x"], 87);         // gauge01=tovrel!Tovrel, 87, 332, 150
    EXPECT_EQ(gauges[1]["y"], 332);
    // The EHSI's bezel: NAV at 0, 57, 12, 38 and the course knob at 10, 265, 30, 30, both buttons.
    bool nav = false, knob = false;
    // The areas are searched by name, so the test does not depend on the order in which the gauge
    // declares them. A flag stays false both when the name is missing and when its box differs.
    for (const json& a : gauges[0]["areas"]) {
        if (a["name"] == "NAV") nav = a["x"] == 0 && a["y"] == 57 && a["width"] == 12 && a["height"] == 38;
        if (a["name"] == "course knob")
            knob = a["x"] == 10 && a["y"] == 265 && a["leftControl"] == "course-left" &&
                   a["rightControl"] == "course-right" && a["right"] == true;
    }
    EXPECT_TRUE(nav);
    EXPECT_TRUE(knob);
    bool sea = false;
    // Once found, SEA stays found: the or keeps the flag true through the stations that follow.
    for (const json& st : info["stations"]) sea = sea || (st["ident"] == "SEA" && st["kind"] == "VOR");
    EXPECT_TRUE(sea);
}

TEST(Api, NavClickChangesTheSourceAndTheCourseKnobTheCourse) {
    Served s(builtInSetup(true));
    // NAV steps the navigation source NAV1 -> NAV2.
    const json nav = s.post("/api/click", {{"gauge", "ehsi"}, {"control", "NAV"}});
    // The click is handled while the flight is paused, and the gauge's new source shows in the
    // next state without a step.
    EXPECT_EQ(nav["handled"], true);
    EXPECT_EQ(s.get("/api/state")["gauges"]["ehsi"]["nav_source"], "VOR2");
    s.post("/api/click", {{"gauge", "ehsi"}, {"control", "NAV"}});
    s.post("/api/click", {{"gauge", "ehsi"}, {"control", "NAV"}});  // GPS, then NAV1 again
    EXPECT_EQ(s.get("/api/state")["gauges"]["ehsi"]["nav_source"], "VOR1");

    // Three right clicks on the course knob (by point): three NAV1 course steps up (65663).
    const json turn = s.post("/api/click", {{"gauge", "ehsi"}, {"x", 25}, {"y", 280}, {"button", "right"}, {"repeat", 3}});
    // The point 25, 280 is the centre of the knob's 30 by 30 box at 10, 265. Each repeat sends a
    // key event of its own, so three are expected.
    ASSERT_EQ(turn["keyEvents"].size(), 3u);
    for (const json& e : turn["keyEvents"]) {
        EXPECT_EQ(e["id"], 65663);
        EXPECT_EQ(e["name"], "VOR1_OBI_INC");
    }
    // Seven steps hold a whole rebuild period of six ticks, so the readout is rebuilt at least
    // once after the clicks wherever in its period the flight stood.
    for (int i = 0; i < 7; ++i) s.post("/api/flight", {{"do", "step"}});  // the readout is rebuilt every 6 ticks
    const json st = s.get("/api/state");
    // 343 plus three steps of one degree. The radio and the gauge's readout must agree, which
    // shows that the event went through the simulated world and came back to the display.
    EXPECT_EQ(st["radios"]["nav1"]["courseDeg"], 346.0);
    EXPECT_EQ(st["gauges"]["ehsi"]["course"], "346");
    EXPECT_EQ(st["keyEvents"][0]["id"], 65663);  // newest first
    // A left click on the heading knob: the bug one step down (65880).
    const json bug = s.post("/api/click", {{"gauge", "ehsi"}, {"control", "heading-left"}});
    // No repeat is given, so the click counts once.
    ASSERT_EQ(bug["keyEvents"].size(), 1u);
    EXPECT_EQ(bug["keyEvents"][0]["id"], 65880);
    // A click where no area is: nothing handled, nothing sent.
    const json none = s.post("/api/click", {{"gauge", "ehsi"}, {"x", 160}, {"y", 160}});
    // 160, 160 lies on the 325 pixel face, so the request is valid and merely hits nothing. A
    // point off the face is refused with 400 instead, as the refusal cases below show.
    EXPECT_EQ(none["handled"], false);
    EXPECT_TRUE(none["keyEvents"].empty());
}

TEST(Api, PauseStopsTimeStepMovesOneTickAndSpeedEightFliesEightTimesAsFast) {
    Served s(builtInSetup(false));
    // At 18 ticks a second a tick lasts about 56 ms, so 200 ms leave room for about three and the
    // time at the pause is above zero.
    std::this_thread::sleep_for(200ms);
    s.post("/api/flight", {{"do", "pause"}});
    const double pausedAt = s.get("/api/state")["timeS"];
    EXPECT_GT(pausedAt, 0.0);
    std::this_thread::sleep_for(300ms);
    // Time and tick come from one answer, so the tick kept here belongs to the moment compared and
    // can serve as the base for the single step below.
    const json paused = s.get("/api/state");
    EXPECT_EQ(paused["timeS"], pausedAt);
    EXPECT_EQ(paused["running"], false);
    s.post("/api/flight", {{"do", "step"}});
    // A step works while paused and moves exactly one tick. It does not set the flight running.
    EXPECT_EQ(s.get("/api/state")["tick"], paused["tick"].get<uint64_t>() + 1);

    // Simulated seconds per wall second, at 1x and at 8x.
    const auto rate = [&](double factor) {
        // The speed is set before play, so the whole measured stretch is flown at the factor.
        s.post("/api/flight", {{"do", "speed"}, {"factor", factor}});
        s.post("/api/flight", {{"do", "play"}});
        // The wall clock is read just outside the two state requests and the true elapsed time is
        // the divisor, so a sleep that overruns does not distort the rate. At 1x, 1.5 s make about
        // 27 ticks, and one tick more or less changes the result by about 0.04.
        const auto wall0 = std::chrono::steady_clock::now();
        const double sim0 = s.get("/api/state")["timeS"];
        std::this_thread::sleep_for(1500ms);
        const double sim1 = s.get("/api/state")["timeS"];
        const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        // Pausing keeps the flight still between the two measurements.
        s.post("/api/flight", {{"do", "pause"}});
        return (sim1 - sim0) / wallS;
    };
    const double one = rate(1.0);
    const double eight = rate(8.0);
    EXPECT_NEAR(one, 1.0, 0.2);
    // Dividing by the measured 1x rate rather than by 1 cancels what slows both runs alike. At 8x
    // the 1.5 s of wall time cover about 12 simulated seconds.
    EXPECT_NEAR(eight / one, 8.0, 1.5);
    // The flight is paused again by now: the speed is a setting that a pause leaves as it was.
    EXPECT_EQ(s.get("/api/state")["speed"], 8.0);
}

TEST(Api, PicturesOfThePanelAndOfOneGaugeAtTheirSizes) {
    Served s(builtInSetup(true));
    const json info = s.get("/api/info");
    const int w = info["panel"]["widthPx"], h = info["panel"]["heightPx"];
    auto c = s.client();
    auto one = c.Get("/api/panel.png");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->get_header_value("Content-Type"), "image/png");
    // Without a scale the picture has the panel's own size in pixels, as the info reports it.
    EXPECT_EQ(pngSize(one->body), std::make_pair(uint32_t(w), uint32_t(h)));
    auto two = c.Get("/api/panel.png?scale=2");
    ASSERT_TRUE(two);
    EXPECT_EQ(pngSize(two->body), std::make_pair(uint32_t(2 * w), uint32_t(2 * h)));
    auto range = c.Get("/api/gauge/Tovrel.png?scale=2");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 200);
    // The width reported for the gauge is unscaled, so the picture at scale 2 must be twice as
    // wide.
    EXPECT_EQ(pngSize(range->body).first, 2u * info["panel"]["gauges"][1]["widthPx"].get<uint32_t>());
}

// A panel of the largest window asked for at four times its size comes at the largest picture's
// size, whole, rather than failing.
TEST(Api, APictureLargerThanTheLargestComesAtTheLargestSize) {
    bench::web::LiveSetup setup = builtInSetup(true);
    // One window 8192 wide and 64 high, with its gauge near the right edge. At four times its size
    // it would be 32768 by 256.
    setup.panel = bench::scenario::parsePanelConfig("[Window00]\nsize_mm=8192,64\ngauge00=tovrel!Tovrel, 8000, 0, 100\n", "wide.cfg");
    // The setup is moved into the server, so it must be complete before this line and is not used
    // after it.
    Served s(std::move(setup));
    auto c = s.client();
    auto wide = c.Get("/api/panel.png?scale=4");
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->status, 200) << wide->body;
    // The height tells what was done: 64 is the window's own height, not 256, so the whole picture
    // was scaled less rather than cut off at the largest width.
    EXPECT_EQ(pngSize(wide->body), std::make_pair(uint32_t(bench::scenario::kMaxPanelSidePx), 64u));
}

// A client asking a paused flight for picture after picture at other scales: each is drawn, the
// same one again comes from the cache, and the cache stays small.
TEST(Api, PicturesAtEverOtherScalesAreNotAllKept) {
    Served s(builtInSetup(true));
    auto c = s.client();
    // Counting in whole hundredths gives 101 distinct scales, 0.25 to 1.25, without adding up
    // rounding errors.
    for (int hundredths = 25; hundredths <= 125; ++hundredths) {
        const std::string path = "/api/gauge/Tovrel.png?scale=" + std::to_string(hundredths / 100.0);
        auto res = c.Get(path.c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << path;
    }
    // Checked after all 101 requests on a flight that never moved, so the bound must come from the
    // cache dropping pictures and not from the pictures going out of date.
    EXPECT_LE(s.bench().cachedPictures(), bench::web::kMaxCachedPictures);
    auto first = c.Get("/api/gauge/Tovrel.png?scale=1.25");
    auto again = c.Get("/api/gauge/Tovrel.png?scale=1.25");
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->body, again->body);
    // The upper bound alone would also hold for a cache that keeps nothing. This rules that out.
    EXPECT_GE(s.bench().cachedPictures(), 1u);
}

// A picture of a moment the client has is answered with 304 and nothing drawn, while the flight
// stands still; once it moves, the picture comes anew with another tag.
TEST(Api, APictureOfAnUnchangedPanelCostsNothing) {
    Served s(builtInSetup(true));
    auto c = s.client();
    auto first = c.Get("/api/panel.png?scale=2");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    // An empty tag would make the conditional requests below meaningless, so the test stops here.
    ASSERT_FALSE(tag.empty());
    // Read after the first picture has been drawn, so that only drawing caused by the requests
    // below shows in the difference.
    const uint64_t drawn = s.bench().picturesDrawn();
    // The tag came with the panel at scale 2 but is sent for another scale, one gauge and one
    // window as well. All must answer 304, as the tag stands for the moment of the flight and not
    // for one picture.
    for (const char* path : {"/api/panel.png?scale=2", "/api/panel.png?scale=1", "/api/gauge/ehsi.png", "/api/panel.png?window=0"}) {
        SCOPED_TRACE(path);
        auto again = c.Get(path, {{"If-None-Match", tag}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_TRUE(again->body.empty());
        EXPECT_EQ(again->get_header_value("ETag"), tag);
    }
    EXPECT_EQ(s.bench().picturesDrawn(), drawn);
    s.post("/api/flight", {{"do", "step"}});
    auto moved = c.Get("/api/panel.png?scale=2", {{"If-None-Match", tag}});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 200);
    EXPECT_NE(moved->get_header_value("ETag"), tag);
    // Exactly one more: the step itself draws nothing, and the moved panel is drawn once when it
    // is asked for.
    EXPECT_EQ(s.bench().picturesDrawn(), drawn + 1);
}

// One window of a panel of several: its area and title strip alone.
TEST(Api, OneWindowOfThePanelAlone) {
    bench::web::LiveSetup setup = builtInSetup(true);
    setup.panel = bench::scenario::readPanelConfig(STOCK_PANEL);
    Served s(std::move(setup));
    const json info = s.get("/api/info");
    // Three windows have the indices 0 to 2. The test relies on that both for reading window 1 and
    // for window=3 being the first index past the end.
    ASSERT_EQ(info["panel"]["windows"].size(), 3u);
    const json& radio = info["panel"]["windows"][1];
    EXPECT_EQ(radio["title"], "Radio Stack");
    // Hidden at the start, yet its picture is drawn when asked for by index.
    EXPECT_EQ(radio["hiddenAtStart"], true);
    auto c = s.client();
    auto res = c.Get("/api/panel.png?window=1&scale=2");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    // The title strip is part of the picture and grows with the scale: both heights are added
    // first, then doubled.
    EXPECT_EQ(pngSize(res->body), std::make_pair(2 * radio["widthPx"].get<uint32_t>(),
                                                 2 * (radio["heightPx"].get<uint32_t>() + radio["titleHeightPx"].get<uint32_t>())));
    // A well-formed index with no window behind it is not found, 404. A word or a negative number
    // is a malformed request, 400. All three name the field.
    for (const char* bad : {"/api/panel.png?window=3", "/api/panel.png?window=one", "/api/panel.png?window=-1"}) {
        SCOPED_TRACE(bad);
        auto refused = c.Get(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, std::string(bad).find("=3") != std::string::npos ? 404 : 400);
        EXPECT_EQ(json::parse(refused->body)["field"], "window");
    }
}

struct Refusal {
    const char* what;
    const char* method;
    const char* path;
    // A string rather than a literal, as one case builds its body to be one byte over the limit.
    std::string body;
    int status;
    // Empty where no single field is to blame, such as a body that is not JSON or an unknown path.
    const char* field;
};

TEST(Api, MalformedForeignAndUnknownRequestsAreRefusedNamingTheField) {
    Served s(builtInSetup(true));
    // Several values sit just past their limit: row 325 of a face whose rows are 0 to 324, speed
    // 65 where 64 is the highest, and a body one byte too large. When a limit changes, its case
    // has to move with it.
    const std::vector<Refusal> cases = {
        {"not JSON", "POST", "/api/click", "{\"gauge\": ", 400, ""},
        {"not an object", "POST", "/api/click", "[1, 2]", 400, ""},
        {"unknown field", "POST", "/api/click", R"({"control": "NAV", "colour": 1})", 400, "colour"},
        {"gauge of the wrong type", "POST", "/api/click", R"({"gauge": 5, "control": "NAV"})", 400, "gauge"},
        {"gauge not on the panel", "POST", "/api/click", R"({"gauge": "adf", "control": "NAV"})", 400, "gauge"},
        {"unknown control", "POST", "/api/click", R"({"control": "TOGA"})", 400, "control"},
        {"x without y", "POST", "/api/click", R"({"x": 10})", 400, "y"},
        {"x not whole", "POST", "/api/click", R"({"x": 1.5, "y": 70})", 400, "x"},
        {"y off the face", "POST", "/api/click", R"({"x": 10, "y": 325})", 400, "y"},
        {"unknown button", "POST", "/api/click", R"({"x": 10, "y": 70, "button": "middle"})", 400, "button"},
        {"repeat out of range", "POST", "/api/click", R"({"control": "NAV", "repeat": 0})", 400, "repeat"},
        {"neither control nor point", "POST", "/api/click", R"({"gauge": "ehsi"})", 400, ""},
        {"unknown flight command", "POST", "/api/flight", R"({"do": "fly"})", 400, "do"},
        {"flight command missing", "POST", "/api/flight", R"({})", 400, "do"},
        {"speed as text", "POST", "/api/flight", R"({"do": "speed", "factor": "fast"})", 400, "factor"},
        {"speed too high", "POST", "/api/flight", R"({"do": "speed", "factor": 65})", 400, "factor"},
        {"speed too low", "POST", "/api/flight", R"({"do": "speed", "factor": 0.5})", 400, "factor"},
        {"seek past the end", "POST", "/api/flight", R"({"do": "seek", "at": "99:00"})", 400, "at"},
        {"seek to no time", "POST", "/api/flight", R"({"do": "seek", "at": "noon"})", 400, "at"},
        {"field of another command", "POST", "/api/flight", R"({"do": "pause", "at": 1})", 400, "at"},
        {"unknown radio", "POST", "/api/action", R"({"action": "tune", "radio": "nav3", "ident": "SEA"})", 400, "radio"},
        {"unknown action", "POST", "/api/action", R"({"action": "warp"})", 400, "action"},
        {"entry after the end", "POST", "/api/action", R"({"at": "99:00", "action": "mark", "label": "x"})", 400, "at"},
        {"entry not JSON", "POST", "/api/action", "{action", 400, ""},
        {"unknown field of an entry", "POST", "/api/action", R"({"action": "tune", "radio": "nav1", "ident": "SEA", "colour": 1})", 400, "colour"},
        {"set of an unknown token", "POST", "/api/action", R"({"action": "set", "token": "HEADINGG", "value": 90})", 400, "token"},
        {"set without a value", "POST", "/api/action", R"({"action": "set", "token": 81})", 400, ""},
        {"set of a value the token does not take", "POST", "/api/action", R"({"action": "set", "token": 81, "value": "north"})", 400, "value"},
        {"station not in the data", "POST", "/api/action", R"({"action": "tune", "radio": "nav1", "ident": "QQQQ"})", 400, ""},
        {"scale out of range", "GET", "/api/panel.png?scale=9", "", 400, "scale"},
        {"scale not a number", "GET", "/api/panel.png?scale=big", "", 400, "scale"},
        {"gauge picture not on the panel", "GET", "/api/gauge/adf.png", "", 404, "gauge"},
        {"unknown path", "GET", "/api/nothing", "", 404, ""},
        {"unknown POST path", "POST", "/api/nothing", "{}", 404, ""},
        {"wrong method", "GET", "/api/click", "", 405, ""},
        {"body too large", "POST", "/api/action", std::string(bench::web::kMaxBodyBytes + 1, ' '), 413, ""},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.what);
        // A new client for each case, so none depends on the connection that an earlier refusal
        // left behind.
        auto c = s.client();
        auto res = std::string(r.method) == "GET" ? c.Get(r.path) : c.Post(r.path, r.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, r.status) << res->body;
        // A refusal that is not JSON makes the parse throw and fails the test, which holds the
        // error pages for unknown paths and wrong methods to the same form.
        const json body = json::parse(res->body);
        EXPECT_FALSE(body["error"].get<std::string>().empty());
        // Compared also where it is empty, so a refusal that blames a field without cause fails
        // too.
        EXPECT_EQ(body["field"], r.field) << body["error"];
    }
    // Nothing of that moved the flight or sent anything.
    const json st = s.get("/api/state");
    EXPECT_EQ(st["tick"], 0);
    EXPECT_TRUE(st["keyEvents"].empty());
    // Several refused clicks name NAV along with a fault elsewhere. Had one been carried out
    // before its fault was found, the source would now be another.
    EXPECT_EQ(st["gauges"]["ehsi"]["nav_source"], "VOR1");
}

TEST(Api, AnActionIsRefusedWithTheScenarioReadersOwnMessage) {
    Served s(builtInSetup(true));
    // The same text goes to the file reader and to the API, so any difference between the two
    // messages comes from how they are wrapped. Its time of 1:00 lies within both durations, which
    // leaves the frequency as the fault.
    const std::string entry = R"({"at": "1:00", "action": "tune", "radio": "nav1", "frequencyMHz": 150})";
    std::string fileMessage;
    try {
        // The smallest scenario around the entry, with nothing else in it for the reader to object
        // to first.
        bench::scenario::parseScenario(R"({"duration": "2:00", "aircraft": {"lat": 47, "lon": -122}, "timeline": [)" +
                                           entry + "]}",
                                       "x.json", SOURCE_DIR "/scenarios");
    } catch (const bench::scenario::ScenarioError& e) {
        fileMessage = e.what();
    }
    const std::string filePrefix = "x.json: timeline[0].frequencyMHz: ";
    // Searching backwards from position 0 tests for a prefix. If the reader did not throw, the
    // message is still empty and the test stops here, before the substr below.
    ASSERT_EQ(fileMessage.rfind(filePrefix, 0), 0u) << fileMessage;
    auto c = s.client();
    auto res = c.Post("/api/action", entry, "application/json");
    ASSERT_TRUE(res);
    // Refused on arrival, though its time is a minute ahead: an entry is checked when it is sent
    // and not only when it is due.
    ASSERT_EQ(res->status, 400);
    const json body = json::parse(res->body);
    EXPECT_EQ(body["field"], "frequencyMHz");
    // Cutting the prefix leaves the bare reason. The API puts "action" where the reader names the
    // file and the place in its timeline.
    EXPECT_EQ(body["error"], "action: frequencyMHz: " + fileMessage.substr(filePrefix.size()));
}

TEST(Api, ActionsChangeTheWorldNowOrAtTheirTime) {
    Served s(builtInSetup(true));
    s.post("/api/action", {{"action", "tune"}, {"radio", "nav1"}, {"ident", "PAE"}});
    s.post("/api/action", {{"action", "failure"}, {"id", 21}});
    s.post("/api/action", {{"action", "panelLights"}, {"on", true}});
    s.post("/api/action", {{"action", "autopilot"}, {"headingBugDeg", 90}, {"lateralMode", "heading"}});
    const json later = s.post("/api/action", {{"at", "0:01"}, {"action", "gps"}, {"addon", "active"}});
    EXPECT_EQ(later["scheduled"], true);
    // No step has been taken yet: entries without a time take effect on receipt, even while the
    // flight is paused. The timed one must still be pending.
    json st = s.get("/api/state");
    EXPECT_EQ(st["radios"]["nav1"]["station"]["ident"], "PAE");
    EXPECT_EQ(st["failures"], json::array({21}));
    EXPECT_EQ(st["panelLights"], true);
    EXPECT_EQ(st["autopilot"]["headingBugDeg"], 90.0);
    EXPECT_EQ(st["autopilot"]["lateralMode"], "heading");
    EXPECT_EQ(st["gps"]["addon"], "inactive");
    EXPECT_EQ(st["pending"].size(), 1u);
    // Eighteen ticks are one simulated second, which brings the flight to 0:01 and the GPS entry
    // into effect.
    for (int i = 0; i < 18; ++i) s.post("/api/flight", {{"do", "step"}});
    st = s.get("/api/state");
    EXPECT_EQ(st["gps"]["addon"], "active");
    EXPECT_TRUE(st["pending"].empty());
}

TEST(Api, EntriesWaitingForTheirTimeAreListedByTimeThoseAtOneTimeAsSent) {
    Served s(builtInSetup(true));
    std::vector<json> sent;
    for (const json& e : {json{{"at", "0:03"}, {"action", "panelLights"}, {"on", true}},
                          json{{"at", "0:02"}, {"action", "failure"}, {"id", 20}},
                          json{{"at", "0:01"}, {"action", "gps"}, {"addon", "active"}},
                          json{{"at", "0:02"}, {"action", "failure"}, {"id", 21}}})
        sent.push_back(s.post("/api/action", e));
    const auto listed = [&s] {
        const json state = s.get("/api/state");
        std::vector<std::pair<double, std::string>> out;
        for (const json& p : state["pending"]) out.emplace_back(p["atS"], p["entry"]);
        return out;
    };
    // Builds the expected list from the time and text the server gave back on accepting each
    // entry, so the test does not depend on how the server writes an entry.
    const auto asSent = [&sent](std::initializer_list<size_t> order) {
        std::vector<std::pair<double, std::string>> out;
        for (size_t i : order) out.emplace_back(sent[i]["atS"], sent[i]["entry"]);
        return out;
    };
    // The entry for 1 s comes first, then the two for 2 s in the order sent (1 before 3), then the
    // one for 3 s.
    EXPECT_EQ(listed(), asSent({2, 1, 3, 0}));
    for (int i = 0; i < 18; ++i) s.post("/api/flight", {{"do", "step"}});
    EXPECT_EQ(listed(), asSent({1, 3, 0}));
    // Flown again from 0:00, every one of them waits again.
    s.post("/api/flight", {{"do", "restart"}});
    // The entry already carried out at 0:01 is back in its place too: a restart does not just keep
    // what was still waiting.
    EXPECT_EQ(listed(), asSent({2, 1, 3, 0}));
}

TEST(Api, AnEntryInThePastIsCarriedOutNowWithAWarningAndScheduledOnesHaveACap) {
    Served s(builtInSetup(true));
    s.post("/api/flight", {{"do", "seek"}, {"at", "0:10"}});
    const json past = s.post("/api/action", {{"at", "0:02"}, {"action", "failure"}, {"id", 21}});
    EXPECT_EQ(past["scheduled"], false);
    // The answer gives the time at which the entry was carried out, 10 s, and not the 2 s it asked
    // for.
    EXPECT_EQ(past["atS"], 10.0);
    // A missing warning reads as an empty text, so this fails with the whole answer printed
    // instead of throwing.
    EXPECT_NE(past.value("warning", "").find("0:02 is past"), std::string::npos) << past.dump();
    EXPECT_EQ(s.get("/api/state")["failures"], json::array({21}));
    const json now = s.post("/api/action", {{"action", "failure"}, {"id", 21}, {"on", false}});
    // An entry without a time is meant for now, so it is not late and gets no warning.
    EXPECT_FALSE(now.contains("warning"));

    // Fills the list exactly to its cap. All are due at 0:30, ahead of the flight's 0:10, so none
    // is carried out while the list fills.
    for (size_t i = 0; i < bench::web::kMaxScheduledEntries; ++i)
        s.post("/api/action", {{"at", "0:30"}, {"action", "panelLights"}, {"on", i % 2 == 0}});
    auto c = s.client();
    auto res = c.Post("/api/action", R"({"at": "0:40", "action": "panelLights", "on": true})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    const json body = json::parse(res->body);
    EXPECT_EQ(body["field"], "at");
    EXPECT_NE(body["error"].get<std::string>().find(std::to_string(bench::web::kMaxScheduledEntries)), std::string::npos);
    // The refused entry was not added, and none of the waiting ones was dropped to make room for
    // it.
    EXPECT_EQ(s.get("/api/state")["pending"].size(), bench::web::kMaxScheduledEntries);
    // Once their time has come, there is room again.
    s.post("/api/flight", {{"do", "seek"}, {"at", "0:31"}});
    // Seeking from 0:10 to 0:31 passes 0:30 and carries out the whole list. 0:40 is still ahead,
    // so this entry is scheduled and not carried out at once.
    EXPECT_EQ(s.post("/api/action", {{"at", "0:40"}, {"action", "panelLights"}, {"on", true}})["scheduled"], true);
}

TEST(Api, ASecondBenchOnAPortInUseIsRefusedNamingIt) {
    Served s(builtInSetup(true));
    bench::web::Server second(s.bench(), nullptr);
    try {
        // Must throw. Reaching the next line means that two servers share the port, and that is
        // recorded as a failure.
        second.bind(s.port());
        ADD_FAILURE() << "a second server took port " << s.port();
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("127.0.0.1:" + std::to_string(s.port())), std::string::npos) << message;
        EXPECT_NE(message.find("in use"), std::string::npos) << message;
    }
}

// Entries that fail when their time comes are reported, the newest of them: a client scheduling
// failing entries for hours does not make every state answer longer.
TEST(Api, FailedEntriesAreReportedTheNewestKept) {
    Served s(builtInSetup(true));
    // Ten more than are kept, so NOSUCH0 to NOSUCH9 must fall out. All of them wait for 0:01
    // together, so the count also has to stay within kMaxScheduledEntries.
    const int entries = static_cast<int>(bench::web::kMaxEventReports) + 10;
    for (int i = 0; i < entries; ++i)
        s.post("/api/action", {{"at", "0:01"}, {"action", "direct"}, {"fix", "NOSUCH" + std::to_string(i)}});
    for (int i = 0; i < 18; ++i) s.post("/api/flight", {{"do", "step"}});
    const json st = s.get("/api/state");
    std::vector<std::string> failed;
    // The modules' own lines are in the same list, so the failures are picked out by their status.
    for (const json& r : st["modules"])
        if (r["status"] == "action failed") failed.push_back(r["message"]);
    ASSERT_EQ(failed.size(), bench::web::kMaxEventReports) << st["modules"].dump();
    // The newest report is last and the oldest one kept is first: with ten too many, that is
    // number 10.
    EXPECT_NE(failed.back().find("NOSUCH" + std::to_string(entries - 1)), std::string::npos) << failed.back();
    EXPECT_NE(failed.front().find("NOSUCH10"), std::string::npos) << failed.front();
    // The cap counts the failure reports alone. The two module lines come on top and are not
    // pushed out by them.
    EXPECT_EQ(st["modules"].size(), failed.size() + 2) << "and one line for each module";
}

TEST(Api, OnlyThisServersHostAndOriginAreAnswered) {
    Served s(builtInSetup(true));
    const std::string port = std::to_string(s.port());
    struct Case {
        const char* what;
        const char* method;
        // An empty origin means that the header is not sent at all, which differs from the text
        // "null" that a browser sends for an opaque origin.
        std::string host, origin;
        int status;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1 with the port", "GET", "127.0.0.1:" + port, "", 200},
        {"localhost with the port", "GET", "localhost:" + port, "", 200},
        {"another name", "GET", "bench.example:" + port, "", 403},
        {"a rebinding name", "GET", "127.0.0.1.nip.example:" + port, "", 403},
        {"another port", "GET", "127.0.0.1:1", "", 403},
        {"no port", "GET", "localhost", "", 403},
        {"POST from the page", "POST", "127.0.0.1:" + port, "http://127.0.0.1:" + port, 200},
        {"POST from localhost's page", "POST", "localhost:" + port, "http://localhost:" + port, 200},
        {"POST from another site", "POST", "127.0.0.1:" + port, "http://bench.example", 403},
        {"POST from another port", "POST", "127.0.0.1:" + port, "http://127.0.0.1:1", 403},
        {"POST from an opaque origin", "POST", "127.0.0.1:" + port, "null", 403},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = s.client();
        // The client adds its own Host only when none is given, so this one goes out in its place
        // while the connection still goes to the real server.
        httplib::Headers headers = {{"Host", k.host}};
        if (!k.origin.empty()) headers.emplace("Origin", k.origin);
        // The POST pauses a flight that is already paused, so an accepted case changes nothing for
        // those after it.
        auto res = std::string(k.method) == "GET"
                       ? c.Get("/api/state", headers)
                       : c.Post("/api/flight", headers, R"({"do": "pause"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status) << res->body;
    }
}

// Requests as bytes, some no client library would send: each is answered with its status and,
// when refused, the server's JSON error; nothing of them moves the flight.
TEST(Api, RequestsOfAnyBytesAreAnsweredWithTheirStatusAndTheErrorAsJson) {
    Served s(builtInSetup(true));
    const std::string host = s.host();
    const std::string origin = "http://127.0.0.1:" + std::to_string(s.port());
    // A complete, valid request. Some cases carry it as the body of a refused one: if the server
    // read it as a request of its own, the tick would become 1 and the check after the loop would
    // fail.
    const std::string step = postBytes(host, "/api/flight", R"({"do": "step"})");
    struct Case {
        const char* what;
        std::string bytes;
        // One status for each answer expected on the connection, in order, so an answer too many
        // or too few fails as well.
        std::vector<int> statuses;
    };
    // A byte escape followed by a letter from a to f needs the literal split, as in "\xd3"
    // "ehsi.png", or the letter would be read as part of the escape. The range cases expect 200
    // with the whole body, not 206 with a part.
    const std::vector<Case> cases = {
        {"a path that is not UTF-8", "GET /api/gaug\x9b\xd3" "ehsi.png HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"an escaped path that is not UTF-8", "GET /api/%FFstate HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"a scale that is not UTF-8", "GET /api/panel.png?scale=1%FF HTTP/1.1\r\n" + host + "\r\n", {400}},
        {"a gauge picture not UTF-8", "GET /api/gauge/%C0.png HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"an origin that is not UTF-8", postBytes(host, "/api/flight", R"({"do": "step"})", "Origin: http://\xff\r\n"), {403}},
        {"a control that is not UTF-8", postBytes(host, "/api/click", "{\"control\": \"\xc3\"}"), {400}},
        {"an entry that is not UTF-8", postBytes(host, "/api/action", "{\"action\": \"\xe2\x82\"}"), {400}},
        {"a range of the state", "GET /api/state HTTP/1.1\r\n" + host + "Range: bytes=10-20\r\n\r\n", {200}},
        {"a range past the end of the state", "GET /api/state HTTP/1.1\r\n" + host + "Range: bytes=900000-\r\n\r\n", {200}},
        {"ranges of the info", "GET /api/info HTTP/1.1\r\n" + host + "Range: bytes=0-5,9-12\r\n\r\n", {200}},
        {"a range of a refusal", "GET /api/nothing HTTP/1.1\r\n" + host + "Range: bytes=2-4\r\n\r\n", {404}},
        {"a foreign origin's POST carrying a request in its body",
         postBytes(host, "/api/flight", step, "Origin: http://bench.example\r\n"), {403}},
        {"another host's POST carrying a request in its body",
         postBytes("Host: bench.example\r\n", "/api/flight", step, "Origin: " + origin + "\r\n"), {403}},
        {"another host's GET, then this one's", "GET /api/state HTTP/1.1\r\nHost: bench.example\r\n\r\nGET /api/click HTTP/1.1\r\n" + host + "\r\n",
         {403, 405}},
        {"requests one after another", "GET /api/nothing HTTP/1.1\r\n" + host + "\r\nGET /api/click HTTP/1.1\r\n" + host + "\r\n",
         {404, 405}},
        {"a request line that cannot be read", "GET /api/state HTTP/9\r\n", {400}},
        {"the picture's path with another character for its dot", "GET /api/panel/png HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"a page file's path likewise", "GET /app-js HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"the icon's path likewise", "GET /favicon_ico HTTP/1.1\r\n" + host + "\r\n", {404}},
        {"a POST to the picture's path likewise", postBytes(host, "/api/panel_png", "{}"), {404}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto exchanges = s.answer(c.bytes);
        std::vector<int> statuses;
        for (const auto& e : exchanges) {
            const auto [status, body] = statusAndBody(e.answer);
            statuses.push_back(status);
            // Without exceptions a broken text yields a discarded value, which is not an object. A
            // body cut short by a range therefore fails the next check with a readable message.
            const json parsed = json::parse(body, nullptr, /*allow_exceptions=*/false);
            EXPECT_TRUE(parsed.is_object()) << "not the whole JSON body: " << e.answer.substr(0, 300);
            if (status >= 400) {
                EXPECT_FALSE(parsed.value("error", "").empty()) << body;
                EXPECT_EQ(parsed.value("status", 0), status) << body;
            }
        }
        // Two requests without a body in a row give two answers even when the first is refused,
        // while a refused POST with a request in its body gives one.
        EXPECT_EQ(statuses, c.statuses);
    }
    const json st = s.get("/api/state");
    EXPECT_EQ(st["tick"], 0);
    // A connection closed after two answers answers two, the second saying so.
    const std::string info = "GET /api/info HTTP/1.1\r\n" + host + "\r\n";
    // Three requests are sent to a connection limited to two. The third gets no answer, and the
    // second answer must announce the close so that a client knows to connect again.
    const auto two = s.answer(info + info + info, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[1].answer.find("\r\nConnection: close\r\n"), std::string::npos);
    // A byte that is not UTF-8 goes out as U+FFFD.
    const auto [status, body] = statusAndBody(s.answer("GET /api/x\xff HTTP/1.1\r\n" + host + "\r\n").at(0).answer);
    // EF BF BD is U+FFFD in UTF-8. Without the replacement the error would not be valid JSON text.
    EXPECT_EQ(json::parse(body)["error"], "no such path: /api/x\xef\xbf\xbd");
}

// The same through a socket, the body sent after the headers as a browser may: the body of a
// refused request is not read as a request of its own.
TEST(Api, TheBodyOfARefusedRequestIsNotAnotherRequest) {
    Served s(builtInSetup(true));
    const std::string step = postBytes(s.host(), "/api/flight", R"({"do": "step"})");
    const std::string refused = postBytes(s.host(), "/api/flight", step, "Origin: http://bench.example\r\n");
    // The body is the end of the request, so taking its length from the whole gives the point
    // where the headers stop.
    const size_t bodyAt = refused.size() - step.size();
    // A plain socket, as the test has to decide which bytes go out in which send.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(s.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(sock, refused.data(), bodyAt, 0), static_cast<ssize_t>(bodyAt));
    std::this_thread::sleep_for(200ms);  // the headers read on their own
    // The server has had time to refuse the request on its headers alone, and the body arrives
    // only now. This is where it could be taken for a new request.
    ASSERT_EQ(::send(sock, refused.data() + bodyAt, step.size(), 0), static_cast<ssize_t>(step.size()));
    // What comes back within a second (the connection stays open).
    const timeval wait{.tv_sec = 1, .tv_usec = 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string received;
    char buffer[4096];
    // Ends when recv gives 0, the connection closed, or -1, nothing more for a second. An answer
    // may come in several pieces, so they are joined before anything is checked.
    for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
    ::close(sock);
    EXPECT_EQ(statusAndBody(received).first, 403) << received;
    size_t answers = 0;
    // Counts the status lines, each search starting one character past the last find. A second one
    // would be the answer to the step hidden in the body.
    for (size_t at = received.find("HTTP/1.1 "); at != std::string::npos; at = received.find("HTTP/1.1 ", at + 1)) ++answers;
    EXPECT_EQ(answers, 1u) << received;
    EXPECT_EQ(s.get("/api/state")["tick"], 0);
}

TEST(Api, TheServedPageFetchesNothingFromElsewhere) {
    Served s(builtInSetup(true));
    auto c = s.client();
    for (const char* path : {"/", "/app.js", "/style.css"}) {
        SCOPED_TRACE(path);
        auto res = c.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
        // A plain search of the text, so an absolute address fails it even in a comment or as an
        // XML namespace. The page's files have to do without them.
        EXPECT_EQ(res->body.find("http://"), std::string::npos);
        EXPECT_EQ(res->body.find("https://"), std::string::npos);
    }
}

// Eight clients at once while the flight runs at 64x: every answer whole and in order.
TEST(Api, EightClientsAtOnceWhileTheFlightRunsFast) {
    Served s(builtInSetup(false));
    s.post("/api/flight", {{"do", "speed"}, {"factor", 64}});
    constexpr int kClients = 8;
    constexpr int kRequests = 300;
    // Keeps a stalled server from holding the test for ever. Clients stop asking once it has
    // passed, and the count of answers then falls short of the total.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The threads only count. The checks are made on the main thread after all have been joined.
    std::atomic<int> failures{0}, answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // The index is copied, as the loop changes it while the threads run. Everything else is
        // taken by reference and outlives them, since they are joined below.
        clients.emplace_back([&, i] {
            auto c = s.client();
            c.set_keep_alive(true);
            // Each client keeps its own last time. Starting below zero lets a first answer at 0 s
            // pass.
            double lastTimeS = -1.0;
            for (int n = 0; n < kRequests && std::chrono::steady_clock::now() < deadline; ++n) {
                // The offset by client mixes the kinds at any one moment: client 0 starts with a
                // picture, client 1 with a click, client 3 with a state. Over 300 requests each
                // client asks for 50 pictures, 50 clicks, 50 histories and 150 states.
                const int kind = (n + i) % 6;
                httplib::Result res = kind == 0   ? c.Get("/api/panel.png")
                                      : kind == 1 ? c.Post("/api/click", R"({"control": "BRG"})", "application/json")
                                      : kind == 2 ? c.Get("/api/history")
                                                  : c.Get("/api/state");
                if (!res || res->status != 200) {
                    ++failures;
                    continue;
                }
                ++answered;
                if (kind >= 3) {
                    const json st = json::parse(res->body);
                    const double t = st["timeS"];
                    // At 18 ticks a second, tick 27 goes with exactly 1.5 s. At 64x the flight
                    // moves on quickly, so an answer put together from two moments would show a
                    // time that does not match its tick.
                    const bool whole = st["tick"].get<double>() / 18.0 == t && st["gauges"].contains("ehsi") &&
                                       st["gauges"].contains("Tovrel") && st["tokens"].size() > 30;
                    // Equal times are allowed, as two requests may fall within one tick. A time
                    // going backwards is not: a client asks again only after its last answer has
                    // come.
                    if (t < lastTimeS || !whole) ++failures;
                    lastTimeS = t;
                } else if (kind == 0 && res->body.substr(1, 3) != "PNG") {
                    ++failures;
                }
            }
        });
    }
    // Joined before the counters are read and before the server and the counters, which the
    // threads use, go out of scope.
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failures.load(), 0);
    // 8 * 300 = 2400. Without this, clients stopped by the deadline would go unnoticed, as they
    // count no failure.
    EXPECT_EQ(answered.load(), kClients * kRequests);
    EXPECT_GT(s.get("/api/state")["timeS"].get<double>(), 0.0);
}

}  // namespace
}  // namespace web_tests
