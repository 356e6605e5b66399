// bench serve with a module rebuilt into one that takes its process down (abort, an exception let
// out, the host's text buffer freed, every signal blocked and a spin, a crash on a thread of its
// own): the reload fails naming module, gauge, element and routine, the module loaded before
// keeps flying, and the server answers on.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace web_tests;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

json moduleReport(Served& s) {
    const json st = s.get("/api/state");
    for (const json& m : st["modules"])
        if (m["module"] == "faulty") return m;
    return nullptr;
}

// Polls the module's report until it has the status, for at most a few seconds.
json waitFor(Served& s, const std::string& status) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    json report;
    while (std::chrono::steady_clock::now() < until) {
        report = moduleReport(s);
        if (report["status"] == status) return report;
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "faulty never became '" << status << "': " << report.dump();
    return report;
}

TEST(ServeModuleFaults, AReloadedModuleThatTakesItsProcessDownIsNamedAndTheServerAnswersOn) {
    const struct {
        const char* defect;
        const char* what;
    } cases[] = {
        {"aborts", "string callback: crashed: it aborted"},
        {"throws", "string callback: let an exception out: the faulty module's own exception"},
#if defined(__SANITIZE_ADDRESS__)
        {"frees", "string callback: crashed: AddressSanitizer stopped it"},  // it finds the bad free first
#else
        {"frees", "string callback: crashed: it aborted"},
#endif
        {"blocks", "string callback: did not return within 1 s (it could not be stopped)"},
        {"thread", "string callback: a thread it started crashed"},
    };
    setenv("BENCH_CALL_TIMEOUT_S", "1", 1);
    const fs::path dir = fs::temp_directory_path() / ("web_tests_module_faults_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string good = bytesOf(fs::path(FAULTY_DIR) / "faulty_behaves.so");
    ASSERT_FALSE(good.empty());
    writeBytes(dir / "faulty.so", good);
    {
        bench::web::LiveSetup setup = builtInSetup(false, dir);
        setup.panel = bench::scenario::parsePanelConfig("[Window00]\nsize_mm=100,40\ngauge00=faulty!faulty, 0, 0\n", "test panel.cfg");
        Served s(setup);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.defect);
            writeBytes(dir / "faulty.so", bytesOf(fs::path(FAULTY_DIR) / ("faulty_" + std::string(c.defect) + ".so")));
            const json report = waitFor(s, "reload failed");
            const std::string message = report["message"];
            EXPECT_NE(message.find("faulty.so: gauge faulty, element 1, " + std::string(c.what)), std::string::npos) << message;
            const double failedAtS = s.get("/api/state")["timeS"];
            std::this_thread::sleep_for(300ms);
            EXPECT_GT(s.get("/api/state")["timeS"].get<double>(), failedAtS) << "the flight goes on";

            writeBytes(dir / "faulty.so", good);
            waitFor(s, "reloaded");
        }
    }
    fs::remove_all(dir);
}

}  // namespace
