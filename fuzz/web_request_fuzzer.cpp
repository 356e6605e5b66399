// The live bench's request handling on any bytes: the input is what a client sends on one
// connection, requests one after another (the first eight answered), read, routed and answered
// by httplib as from a socket (without one) by the bench's server, over the built-in scenario's first minute flown with the
// built modules. Beyond "no sanitizer finding":
//  - every request read gets an answer with a status line, its Content-Length the body's, that no
//    page of another site may embed (Cross-Origin-Resource-Policy: same-origin);
//  - no answer is a 5xx: malformed requests are the client's fault, answered with a 4xx;
//  - every 4xx carries the server's JSON error, {"error": what, "status": the status}, unless the
//    body is left out for HEAD or is a page file's, cut to the range the request asked for (a
//    206); the API's answers are never cut, and every 200 of it is JSON, a picture a PNG;
//  - after the input the bench still answers: GET /api/state is a 200 with the flight's state.
//
// The bench is built once, and its module files stay loaded for the whole run (libFuzzer counts a
// loaded module's coverage once; one unloaded and loaded again would be counted anew each time,
// at a place that may no longer hold it): a flight that loads them again gets them with their
// writable data as just loaded. Each input finds the flight at 0:00, paused at speed 1: when the
// input before changed what GET /api/state says, the flight starts again, so that an input does
// the same on its own as in the run.
#include <brotli/decode.h>
#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/scenario/panel_cfg.h"
#include "bench/scenario/scenario.h"
#include "bench/web/server.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/module_data.h"

namespace {

using nlohmann::json;

// The flight is cut to its first minute, so that a seek or a restart stays cheap; the clicks of
// the scenario's first half minute stay in it. An input is at most so many requests (the
// connection is closed after them), so that one of seeks alone stays well within the timeout.
constexpr double kFlightS = 60.0;
constexpr size_t kMaxRequests = 8;

}  // namespace

// Every dlopen of the bench goes through here (the harness links with --wrap=dlopen). A module
// opened the first time is kept open for the run and its writable data taken as it is then, just
// loaded; opened again by a later flight, after the one before closed it, it gets that data back,
// as a module loaded anew has it.
extern "C" void* __real_dlopen(const char* file, int flags);
extern "C" void* __wrap_dlopen(const char* file, int flags) {
    void* handle = __real_dlopen(file, flags);
    if (handle == nullptr || file == nullptr) return handle;
    static std::map<std::string, std::unique_ptr<fuzz::ModuleData>> modules;
    const auto known = modules.find(file);
    if (known != modules.end()) known->second->restore();
    else modules.emplace(file, std::make_unique<fuzz::ModuleData>(file, __real_dlopen(file, RTLD_NOW | RTLD_NOLOAD)));
    return handle;
}

namespace {

struct Bench {
    std::unique_ptr<bench::web::LiveBench> live;
    std::unique_ptr<bench::web::Server> server;

    Bench() {
        // The modules in this process, not a gauge host's: their coverage guides the fuzzing, and
        // they stay loaded as said above.
        ::setenv("BENCH_IN_PROCESS", "1", 1);
        bench::web::LiveSetup setup;
        setup.scenario = bench::scenario::builtInScenario();
        setup.scenario.durationS = std::min(setup.scenario.durationS, kFlightS);
        auto& timeline = setup.scenario.timeline;
        timeline.erase(std::remove_if(timeline.begin(), timeline.end(),
                                      [](const auto& e) { return e.timeS > kFlightS; }),
                       timeline.end());
        setup.panel = bench::scenario::parsePanelConfig(bench::scenario::builtInPanelConfigText(), "built-in panel.cfg");
        setup.gaugesDir = GAUGES_DIR;
        setup.paused = true;
        try {
            live = std::make_unique<bench::web::LiveBench>(std::move(setup));
        } catch (const std::exception& e) {
            fuzz::finding(std::string("the bench cannot start: ") + e.what());
        }
        // The bench's loop is not started: nothing flies but what a request asks for.
        server = std::make_unique<bench::web::Server>(*live, nullptr);
    }
    std::string stateAfterReset;  // what GET /api/state answered right after the last reset

    // The flight from 0:00 again, paused at speed 1, when the input before left it otherwise.
    void reset(const std::string& stateNow) {
        if (!stateAfterReset.empty() && stateNow == stateAfterReset) return;
        live->pause();
        live->setSpeed(1.0);
        live->restart();
        stateAfterReset = live->state().dump();
    }
};

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The status line, headers and body of one answer; a 1xx before it is passed over.
std::optional<Answer> readAnswer(const std::string& bytes) {
    size_t at = 0;
    while (true) {
        const size_t lineEnd = bytes.find("\r\n", at);
        if (lineEnd == std::string::npos) return std::nullopt;
        const std::string line = bytes.substr(at, lineEnd - at);
        if (line.size() < 12 || line.compare(0, 9, "HTTP/1.1 ") != 0) return std::nullopt;
        Answer a;
        for (size_t i = 9; i < 12; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
            a.status = a.status * 10 + (line[i] - '0');
        }
        at = lineEnd + 2;
        while (true) {
            const size_t end = bytes.find("\r\n", at);
            if (end == std::string::npos) return std::nullopt;
            if (end == at) break;
            const std::string header = bytes.substr(at, end - at);
            const size_t colon = header.find(": ");
            if (colon == std::string::npos) return std::nullopt;
            a.headers[lower(header.substr(0, colon))] = header.substr(colon + 2);
            at = end + 2;
        }
        at += 2;
        if (a.status >= 200) {
            a.body = bytes.substr(at);
            return a;
        }
    }
}

std::string header(const Answer& a, const std::string& name) {
    const auto it = a.headers.find(name);
    return it == a.headers.end() ? std::string() : it->second;
}

std::string inflated(const std::string& packed) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fuzz::finding("zlib cannot start");
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    fuzz::expect(result == Z_STREAM_END, "a gzip body that does not unpack");
    return out;
}

std::string unbrotlied(const std::string& packed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    size_t availableIn = packed.size();
    const uint8_t* in = reinterpret_cast<const uint8_t*>(packed.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        uint8_t buffer[16384];
        size_t availableOut = sizeof buffer;
        uint8_t* next = buffer;
        result = BrotliDecoderDecompressStream(state, &availableIn, &in, &availableOut, &next, nullptr);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - availableOut);
    }
    BrotliDecoderDestroyInstance(state);
    fuzz::expect(result == BROTLI_DECODER_RESULT_SUCCESS, "a brotli body that does not unpack");
    return out;
}

void checkExchange(const bench::web::Server::Exchange& e) {
    const std::string what = (e.method.empty() ? std::string("an unread request") : e.method + " " + e.path);
    const std::optional<Answer> read = readAnswer(e.answer);
    if (!read) fuzz::finding(what + ": an answer without a status line and headers: " + e.answer.substr(0, 200));
    const Answer& a = *read;
    const std::string about = what + " answered " + std::to_string(a.status);
    fuzz::expect(a.status >= 200 && a.status <= 599, about + ": not a status");
    fuzz::expect(a.status < 500, about + ": " + a.body.substr(0, 300));
    fuzz::expect(header(a, "cross-origin-resource-policy") == "same-origin", about + " that another site's page may embed");
    const bool head = e.method == "HEAD" || (e.method.empty() && a.body.empty());  // a HEAD that could not be read
    if (!head) fuzz::expect(header(a, "content-length") == std::to_string(a.body.size()), about + ": Content-Length is not the body's");
    if (head) fuzz::expect(a.body.empty(), about + ": a body for HEAD");
    const bool api = e.path.rfind("/api/", 0) == 0;
    const bool ranged = a.headers.count("content-range") || header(a, "content-type").rfind("multipart/byteranges", 0) == 0;
    fuzz::expect(!(ranged && a.status == 200), about + " cut to a range: " + header(a, "content-range"));
    fuzz::expect(!(ranged && api), about + ": an answer of the API cut to a range");
    if (head || ranged) return;
    std::string body = a.body;
    const std::string encoding = header(a, "content-encoding");
    if (encoding == "gzip") body = inflated(body);
    else if (encoding == "br") body = unbrotlied(body);
    else fuzz::expect(encoding.empty(), about + ": Content-Encoding " + encoding);
    if (a.status >= 400) {
        fuzz::expect(header(a, "content-type") == "application/json", about + " as " + header(a, "content-type"));
        json error;
        try {
            error = json::parse(body);
        } catch (const json::exception&) {
            fuzz::finding(about + " with a body that is not JSON: " + body.substr(0, 300));
        }
        fuzz::expect(error.is_object() && error.contains("error") && error["error"].is_string() &&
                         !error["error"].get<std::string>().empty(),
                     about + " without a message: " + body.substr(0, 300));
        fuzz::expect(error.value("status", json()) == a.status, about + " with another status in its body: " + body.substr(0, 300));
    } else if (a.status == 200 && api) {
        const bool png = e.path.size() > 4 && e.path.compare(e.path.size() - 4, 4, ".png") == 0;
        if (png) {
            fuzz::expect(header(a, "content-type") == "image/png" && body.rfind("\x89PNG\r\n\x1a\n", 0) == 0, about + ": not a PNG");
        } else {
            fuzz::expect(header(a, "content-type") == "application/json", about + " as " + header(a, "content-type"));
            fuzz::expect(json::accept(body), about + " with a body that is not JSON: " + body.substr(0, 300));
        }
    }
}

// The state answered, for telling whether the input changed the flight; `known` is a state
// already found sound.
std::string checkStillAnswers(bench::web::Server& server, const std::string& known) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const auto exchanges = server.answer("GET /api/state HTTP/1.1\r\n" + host + "\r\n");
    fuzz::expect(exchanges.size() == 1, "GET /api/state after the input: " + std::to_string(exchanges.size()) + " answers");
    const std::optional<Answer> a = readAnswer(exchanges[0].answer);
    fuzz::expect(a && a->status == 200, "GET /api/state after the input: " + exchanges[0].answer.substr(0, 300));
    if (a->body == known) return a->body;
    json state;
    try {
        state = json::parse(a->body);
    } catch (const json::exception&) {
        fuzz::finding("GET /api/state after the input: not JSON");
    }
    const json time = state.value("timeS", json());
    fuzz::expect(time.is_number() && time.get<double>() >= 0.0 && time.get<double>() <= kFlightS,
                 "GET /api/state after the input: the flight's time is " + time.dump());
    return a->body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    static std::string stateAfterInput;
    bench.reset(stateAfterInput);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bench::web::Server::Exchange& e : bench.server->answer(bytes, kMaxRequests)) checkExchange(e);
    stateAfterInput = checkStillAnswers(*bench.server, bench.stateAfterReset);
    return 0;
}
