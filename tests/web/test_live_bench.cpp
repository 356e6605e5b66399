// The live bench against the bench's own fast flight: a seek lands on what the trace shows at
// that time, and modules rebuilt on disk are loaded anew while the flight goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/host/token_kinds.h"
#include "bench/cli/commands.h"
#include "bench/render/image.h"
#include "bench/render/image_compare.h"
#include "bench/scenario/trace.h"
#include "bench/sim/track.h"
#include "support/csv_line.h"
#include "web_fixture.h"

namespace web_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace bench::scenario;

using test_support::csvFields;

// The trace row of `bench run` at a time: column name -> value.
std::map<std::string, std::string> traceRowAt(const std::string& timeText, const Scenario& s = builtInScenario()) {
    const PanelConfig panel = parsePanelConfig(builtInPanelConfigText(), "built-in panel.cfg");
    std::ostringstream csv;
    {
        std::unique_ptr<Flight> flight = makeFlight(panel, GAUGES_DIR, s);
        TraceWriter trace(csv, 0.5);
        fly(*flight, s, trace);
    }
    std::istringstream lines(csv.str());
    std::string header, line;
    std::getline(lines, header);
    const std::vector<std::string> names = csvFields(header);
    while (std::getline(lines, line)) {
        const std::vector<std::string> fields = csvFields(line);
        if (fields[0] != timeText) continue;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
        return row;
    }
    return {};
}

std::string asTraceText(const json& v) {
    if (v.is_null()) return "";
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_number()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v.get<double>());
        return text;
    }
    return v.get<std::string>();
}

// The state's gauges, radio and position against a trace row of the same moment.
void expectTraceRow(const json& st, const std::map<std::string, std::string>& row) {
    int compared = 0;
    for (const auto& [key, value] : st["gauges"]["ehsi"].items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(row.count("ehsi." + key));
        EXPECT_EQ(asTraceText(value), row.at("ehsi." + key));
        ++compared;
    }
    EXPECT_EQ(compared, 31);  // every EHSI column of the trace
    EXPECT_EQ(st["gauges"]["Tovrel"]["text"], row.at("Tovrel.text"));
    EXPECT_EQ(st["radios"]["nav1"]["courseDeg"].get<double>(), std::stod(row.at("nav1_course_deg")));
    char lat[32];
    std::snprintf(lat, sizeof lat, "%.6f", st["aircraft"]["latDeg"].get<double>());
    EXPECT_EQ(lat, row.at("lat_deg"));
}

TEST(LiveBench, SeekReFliesToTheStateTheTraceShowsAtThatTime) {
    // 9:45: after the scenario's two NAV clicks (9:34, 9:42), on the GPS leg.
    const auto row = traceRowAt("585.000");
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(row.at("ehsi.nav_source"), "GPS");

    Served s(builtInSetup(true));
    // Live changes made later than the seek point, which it drops: a NAV click and another
    // station on NAV1 at 10:00.
    s.post("/api/flight", {{"do", "seek"}, {"at", "10:00"}});
    s.post("/api/click", {{"control", "NAV"}});
    s.post("/api/action", {{"action", "tune"}, {"radio", "nav1"}, {"ident", "PAE"}});
    const json done = s.post("/api/flight", {{"do", "seek"}, {"at", "9:45"}});
    EXPECT_EQ(done["clock"], "9:45");
    const json st = s.get("/api/state");
    EXPECT_EQ(st["timeS"], 585.0);
    EXPECT_EQ(st["running"], false);
    expectTraceRow(st, row);
    // Seeking back to the start and stepping: the same as a restart.
    s.post("/api/flight", {{"do", "seek"}, {"at", 0}});
    EXPECT_EQ(s.get("/api/state")["gauges"]["ehsi"]["nav_source"], "VOR1");
}

TEST(LiveBench, ASeekKeepsTheLiveEntriesBeforeItAndTheSessionFileFliesTheSame) {
    json st;
    std::string sessionFile;
    {
        Served s(builtInSetup(true));
        const size_t fileEntries = builtInScenario().timeline.size();
        s.post("/api/action", {{"action", "tune"}, {"radio", "nav1"}, {"ident", "PAE"}});                 // now, 0:00
        s.post("/api/action", {{"at", "1:00"}, {"action", "set"}, {"token", 81}, {"value", 90}});         // scheduled
        s.post("/api/action", {{"at", "2:00"}, {"action", "failure"}, {"id", 21}});                       // scheduled
        s.post("/api/flight", {{"do", "seek"}, {"at", "1:30"}});
        EXPECT_EQ(s.get("/api/state")["radios"]["nav1"]["station"]["ident"], "PAE");
        s.post("/api/click", {{"control", "BRG"}});                                                        // now, 1:30
        const json click = s.post("/api/click", {{"x", 5}, {"y", 5}});                                     // on no control
        EXPECT_EQ(click["recorded"], false);
        s.post("/api/flight", {{"do", "seek"}, {"at", "1:40"}});
        s.post("/api/action", {{"action", "set"}, {"token", 81}, {"letGo", true}});                        // now, 1:40
        s.post("/api/flight", {{"do", "seek"}, {"at", "1:35"}});  // drops the let-go, keeps the rest
        const json before = s.get("/api/state");
        EXPECT_EQ(before["radios"]["nav1"]["station"]["ident"], "PAE");
        EXPECT_TRUE(before["failures"].empty());
        EXPECT_EQ(before["pending"].size(), 1u);
        EXPECT_EQ(before["gauges"]["ehsi"]["heading"], "090");  // held since 1:00
        s.post("/api/flight", {{"do", "seek"}, {"at", "2:30"}});
        st = s.get("/api/state");
        EXPECT_EQ(st["failures"], json::array({21}));

        // The session as a scenario file: the file's entries and the four kept, at their times.
        auto c = s.client();
        auto res = c.Get("/api/scenario");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_NE(res->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
        const json file = json::parse(res->body);
        ASSERT_EQ(file["timeline"].size(), fileEntries + 4) << file["timeline"].dump();
        const json& live = file["timeline"];
        EXPECT_EQ(live[fileEntries]["action"], "tune");
        EXPECT_EQ(live[fileEntries]["at"], 0.0);
        EXPECT_EQ(live[fileEntries + 3]["action"], "click");
        EXPECT_EQ(live[fileEntries + 3]["control"], "BRG");
        EXPECT_EQ(live[fileEntries + 3]["at"], 90.0);
        sessionFile = res->body;
    }
    // Flown by bench run after the live bench has gone (one panel host at a time).
    const fs::path elsewhere = fs::temp_directory_path() / ("web_tests_session_" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    const Scenario session = parseScenario(sessionFile, (elsewhere / "session.json").string(), elsewhere);
    fs::remove_all(elsewhere);
    const auto row = traceRowAt("150.000", session);
    ASSERT_FALSE(row.empty());
    expectTraceRow(st, row);
}

TEST(LiveBench, TheTraceAndTheApiNameEveryTokenAsTheTokenTableDoes) {
    // The trace's in_<token>_<NAME>_<unit> columns and the API's token list, each against the
    // table's row; then a few rows as written here, against a wrong name planted in the table.
    const auto row = traceRowAt("0.000");
    ASSERT_FALSE(row.empty());
    std::map<int32_t, std::string> traceColumns;
    for (const auto& [column, value] : row) {
        if (column.rfind("in_", 0) != 0) continue;
        const size_t end = column.find('_', 3);
        traceColumns[std::stoi(column.substr(3, end - 3))] = column.substr(end + 1);
    }
    Served s(builtInSetup(true));
    const json st = s.get("/api/state");
    std::map<int32_t, std::pair<std::string, std::string>> apiNames;
    for (const json& t : st["tokens"]) apiNames[t["token"].get<int32_t>()] = {t["name"], t["unit"]};
    ASSERT_FALSE(traceColumns.empty());
    for (const auto& [token, column] : traceColumns) {
        SCOPED_TRACE(column);
        const bench::TokenInfo* info = bench::findToken(token);
        ASSERT_NE(info, nullptr) << "a trace column of a token outside the table";
        EXPECT_EQ(column, std::string(info->name) + (info->unit.empty() ? "" : "_" + std::string(info->unit)));
        ASSERT_TRUE(apiNames.count(token)) << "the API shows every token the trace does";
        EXPECT_EQ(apiNames[token].first, info->name);
        EXPECT_EQ(apiNames[token].second, info->unit);
    }
    EXPECT_EQ(apiNames.size(), traceColumns.size());
    struct Written { int32_t token; const char* name; const char* unit; };
    for (const Written& w : {Written{20, "ADF_SIGNAL_STRENGTH", ""}, Written{31, "DME1_DISTANCE", "NM"},
                             Written{53, "VOR2_GS_FLAG", ""}, Written{81, "PLANE_HEADING_DEGREES_MAGNETIC", "deg"},
                             Written{836, "GPS_WP_BEARING", "rad"}, Written{846, "GPS_WP_TRUE_BEARING", "deg"}}) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(traceColumns[w.token], std::string(w.name) + (*w.unit ? "_" + std::string(w.unit) : ""));
        EXPECT_EQ(apiNames[w.token], std::make_pair(std::string(w.name), std::string(w.unit)));
    }
}

// The live picture is the picture bench run draws: at 0:00, paused, the panel equals the run's
// first frame pixel for pixel, window title strips, hidden marks and other makers' gauges included.
TEST(LiveBench, ThePanelAtTheStartIsTheFirstFrameOfTheRun) {
    struct Case {
        const char* what;
        std::optional<std::string> panelFile;
    };
    const fs::path dir = fs::temp_directory_path() / ("web_tests_frames_" + std::to_string(::getpid()));
    for (const Case& c : {Case{"the built-in panel", std::nullopt}, Case{"an aircraft's panel of three windows", STOCK_PANEL}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        std::vector<std::string> args = {"run", "--gauges", GAUGES_DIR, "--out", (dir / "run").string(), "--frame-every", "3600",
                                         "--jobs", "1"};
        if (c.panelFile) args.insert(args.end(), {"--panel", *c.panelFile});
        std::ostringstream out, err;
        ASSERT_EQ(bench::runCommand(args, out, err), 0) << out.str() << err.str();
        const bench::Image frame = bench::Image::readPng(dir / "run" / "frames" / "frame_0001.png");

        bench::web::LiveSetup setup = builtInSetup(true);
        if (c.panelFile) setup.panel = readPanelConfig(*c.panelFile);
        std::string png;
        {
            Served s(std::move(setup));
            auto client = s.client();
            auto res = client.Get("/api/panel.png");
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200);
            png = res->body;
        }
        {
            std::ofstream file(dir / "live.png", std::ios::binary);
            file << png;
        }
        const bench::Image live = bench::Image::readPng(dir / "live.png");
        ASSERT_EQ(live.width(), frame.width());
        ASSERT_EQ(live.height(), frame.height());
        EXPECT_EQ(bench::compareImages(live, frame, {}, 0).differing(), 0);
    }
    fs::remove_all(dir);
}

// A recorded track followed live, as bench serve --track does, and the flown one written as
// --record-track asks; the session's file names the track, so that bench run follows it too.
TEST(LiveBench, ATrackIsFollowedAndTheFlownOneRecorded) {
    const fs::path dir = fs::temp_directory_path() / ("web_tests_track_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path track = SOURCE_DIR "/scenarios/tracks/hold_teardrop.gpx";
    bench::web::LiveSetup setup = builtInSetup(true);
    setup.scenario = readScenario(SOURCE_DIR "/scenarios/hold_teardrop.json");
    {
        std::ifstream in(SOURCE_DIR "/scenarios/hold_teardrop.json", std::ios::binary);
        setup.scenarioText.assign(std::istreambuf_iterator<char>(in), {});
    }
    replayTrack(setup.scenario, std::make_shared<const bench::sim::RecordedTrack>(bench::sim::readTrack(track)));
    setup.trackFile = track;
    setup.recordTrack = dir / "flown.gpx";
    const Scenario replay = setup.scenario;
    json st;
    {
        Served s(std::move(setup));
        s.post("/api/flight", {{"do", "seek"}, {"at", "2:00"}});
        st = s.get("/api/state");
        EXPECT_EQ(st["timeS"], 120.0);
        const json file = s.get("/api/scenario");
        EXPECT_EQ(file["track"], fs::absolute(track).lexically_normal().string());
        const std::optional<size_t> points = s.bench().writeRecordedTrack();
        ASSERT_TRUE(points.has_value());
        EXPECT_GE(*points, 120u);  // one a second, and the last tick
        EXPECT_LE(*points, 122u);
    }
    std::ifstream written(dir / "flown.gpx");
    const std::string gpx((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(gpx.find("<trkpt"), std::string::npos);
    fs::remove_all(dir);
    // Where bench run --track has the aircraft then.
    const auto row = traceRowAt("120.000", replay);
    ASSERT_FALSE(row.empty());
    char lat[32];
    std::snprintf(lat, sizeof lat, "%.6f", st["aircraft"]["latDeg"].get<double>());
    EXPECT_EQ(lat, row.at("lat_deg"));
}

// A long seek: the state answers while it goes on, and says so.
TEST(LiveBench, TheStateAnswersDuringASeek) {
    bench::web::LiveSetup setup = builtInSetup(true);
    setup.scenario = parseScenario(R"({"duration": "40:00", "aircraft": {"lat": 47.4, "lon": -122.3, "groundSpeedKt": 150},
        "radios": {"nav1": "SEA"}})", "long.json", SOURCE_DIR "/scenarios");
    Served s(std::move(setup));
    double seekS = 0.0;
    std::thread seek([&s, &seekS] {
        const auto asked = std::chrono::steady_clock::now();
        s.post("/api/flight", {{"do", "seek"}, {"at", "40:00"}});
        seekS = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    });
    int seeking = 0;
    double slowestS = 0.0;
    for (int i = 0; i < 400; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        const json st = s.get("/api/state");
        slowestS = std::max(slowestS, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        if (st["seeking"] == false && st["timeS"] == 2400.0) break;
        seeking += st["seeking"] == true;
        std::this_thread::sleep_for(10ms);
    }
    seek.join();
    // Many answers while it went on, none of them kept waiting for much of it (the flight's thread
    // flies in short batches and lets the requests in between; on a busy machine all is slower).
    EXPECT_GT(seeking, 5);
    EXPECT_LT(slowestS, seekS / 5) << "the seek took " << seekS << " s";
    EXPECT_EQ(s.get("/api/state")["timeS"], 2400.0);
}

TEST(LiveBench, AnEntryTheFlightRefusesStopsItThereAndSaysWhy) {
    bench::web::LiveSetup setup = builtInSetup(false);
    setup.scenario = parseScenario(R"({"duration": "0:30", "aircraft": {"lat": 47.4, "lon": -122.3},
        "timeline": [{"at": "0:01", "action": "click", "control": "NAV", "gauge": "adf"}]})",
                                   "refused.json", SOURCE_DIR "/scenarios");
    Served s(std::move(setup));
    s.post("/api/flight", {{"do", "speed"}, {"factor", 8}});
    const auto until = std::chrono::steady_clock::now() + 20s;
    json st;
    do {
        std::this_thread::sleep_for(50ms);
        st = s.get("/api/state");
    } while (st["running"] == true && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(st["running"], false);
    EXPECT_EQ(st["timeS"], 1.0);
    ASSERT_FALSE(st["modules"].empty());
    const json& last = st["modules"].back();
    EXPECT_EQ(last["status"], "flight stopped");
    EXPECT_NE(last["message"].get<std::string>().find("no gauge 'adf'"), std::string::npos) << last["message"];
    // Play does not pretend: the flight stays stopped, and says why.
    auto c = s.client();
    auto play = c.Post("/api/flight", R"({"do": "play"})", "application/json");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->status, 409);
    EXPECT_NE(json::parse(play->body)["error"].get<std::string>().find("no gauge 'adf'"), std::string::npos);
    st = s.get("/api/state");
    EXPECT_EQ(st["running"], false);
    EXPECT_FALSE(st["stopped"].is_null());
    // Still answering, and a restart flies again.
    s.post("/api/flight", {{"do", "restart"}});
    EXPECT_EQ(s.get("/api/state")["timeS"], 0.0);
}

TEST(LiveBench, TheModuleCopiesAreInAFolderOfItsOwnRemovedOnEveryWayOut) {
    const fs::path tmp = fs::temp_directory_path() / ("web_tests_tmp_" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp / "no-gauges");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    fs::path copies;
    {
        bench::web::LiveBench bench(builtInSetup(true));
        copies = bench.moduleCopiesFolder();
        EXPECT_EQ(copies.parent_path(), tmp);
        struct stat st {};
        ASSERT_EQ(::stat(copies.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_FALSE(fs::is_empty(copies));
    }
    EXPECT_FALSE(fs::exists(copies));
    // A bench that cannot start (no module in its gauges folder) leaves nothing behind either.
    EXPECT_ANY_THROW(bench::web::LiveBench(builtInSetup(true, tmp / "no-gauges")));
    fs::remove(tmp / "no-gauges");
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    if (before) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

void copyGauges(const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(GAUGES_DIR)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("orvane_ehsi", 0) != 0 && name.rfind("tovrel", 0) != 0) continue;
        if (e.path().extension() == ".gau") continue;
        fs::copy(e.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

json moduleReport(const json& state, const std::string& module) {
    for (const json& m : state["modules"])
        if (m["module"] == module) return m;
    return nullptr;
}

// Polls the state until the module's report has the status, for at most a few seconds.
json waitForStatus(Served& s, const std::string& module, const std::string& status) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    json st;
    while (std::chrono::steady_clock::now() < until) {
        st = s.get("/api/state");
        if (moduleReport(st, module)["status"] == status) return st;
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << module << " never became '" << status << "': " << st["modules"].dump();
    return st;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(LiveBench, AModuleRebuiltOnDiskIsLoadedAnewAndABrokenOneLeavesTheLastGoodRunning) {
    const fs::path dir = fs::temp_directory_path() / ("web_tests_gauges_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    copyGauges(dir);
    std::string good;
    {
        std::ifstream in(dir / "tovrel.so", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(good.empty());
    {
        Served s(builtInSetup(false, dir));
        s.post("/api/flight", {{"do", "speed"}, {"factor", 4}});
        std::this_thread::sleep_for(300ms);

        writeFile(dir / "tovrel.so", "not a module at all");
        json st = waitForStatus(s, "tovrel", "reload failed");
        const std::string message = moduleReport(st, "tovrel")["message"];
        EXPECT_NE(message.find("tovrel.so"), std::string::npos) << message;
        EXPECT_NE(message.find("keeps running"), std::string::npos) << message;
        const double failedAtS = st["timeS"];
        std::this_thread::sleep_for(300ms);
        st = s.get("/api/state");
        EXPECT_GT(st["timeS"].get<double>(), failedAtS);           // the flight goes on
        EXPECT_FALSE(st["gauges"]["Tovrel"]["text"].get<std::string>().empty());  // on the old module
        EXPECT_EQ(moduleReport(st, "orvane_ehsi")["status"], "loaded");

        writeFile(dir / "tovrel.so", good);
        st = waitForStatus(s, "tovrel", "reloaded");
        EXPECT_GE(st["timeS"].get<double>(), failedAtS);           // not flown again from the start
        std::this_thread::sleep_for(200ms);
        auto c = s.client();
        auto res = c.Get("/api/gauge/Tovrel.png");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    fs::remove_all(dir);
}

// A rebuilt module that loads but crashes in its first pass: the one loaded before flies on, the
// failure is told under the module's own name with the user's file, and the mended file is
// loaded as any rebuild.
TEST(LiveBench, AReloadedModuleThatCrashesInItsFirstPassLeavesTheFlightGoingOn) {
    const fs::path dir = fs::temp_directory_path() / ("web_tests_faulty_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    copyGauges(dir);
    const auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string good = bytesOf(FAULTY_DIR "/faulty_mouse.so"), crashing = bytesOf(FAULTY_DIR "/faulty_callback.so");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(crashing.empty());
    writeFile(dir / "faulty.so", good);
    bench::web::LiveSetup setup = builtInSetup(false, dir);
    setup.panel = parsePanelConfig("[Window00]\nsize_mm=500,400\ngauge00=orvane_ehsi!ehsi, 0, 0, 325, 325\n"
                                   "gauge01=tovrel!Tovrel, 87, 332, 150\ngauge02=faulty!faulty, 340, 0, 100, 100\n",
                                   "faulty.cfg");
    {
        Served s(std::move(setup));
        s.post("/api/flight", {{"do", "speed"}, {"factor", 4}});
        writeFile(dir / "faulty.so", crashing);
        json st = waitForStatus(s, "faulty", "reload failed");
        const std::string message = moduleReport(st, "faulty")["message"];
        EXPECT_NE(message.find((dir / "faulty.so").string()), std::string::npos) << message;
        EXPECT_EQ(message.find(s.bench().moduleCopiesFolder().string()), std::string::npos) << message;
        EXPECT_EQ(moduleReport(st, "tovrel")["status"], "loaded");
        EXPECT_EQ(moduleReport(st, "orvane_ehsi")["status"], "loaded");
        const double failedAtS = st["timeS"];
        std::this_thread::sleep_for(400ms);
        st = s.get("/api/state");
        EXPECT_EQ(st["running"], true);
        EXPECT_GT(st["timeS"].get<double>(), failedAtS);  // the flight goes on, on the module of before
        EXPECT_TRUE(st["stopped"].is_null()) << st["stopped"];

        writeFile(dir / "faulty.so", good);
        st = waitForStatus(s, "faulty", "reloaded");
        EXPECT_EQ(st["running"], true);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace web_tests
