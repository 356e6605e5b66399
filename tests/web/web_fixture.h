// A live bench with the built-in scenario and panel and the built modules, served on a free
// loopback port, and a client for it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/scenario/panel_cfg.h"
#include "bench/scenario/scenario.h"
#include "bench/web/server.h"

namespace web_tests {

using nlohmann::json;

// Scenario and panel are fixed here, so two setups that differ only in gaugesDir can have their
// answers compared directly.
inline bench::web::LiveSetup builtInSetup(bool paused, const std::filesystem::path& gaugesDir = GAUGES_DIR) {
    bench::web::LiveSetup setup;
    setup.scenario = bench::scenario::builtInScenario();
    setup.scenarioText = bench::scenario::builtInScenarioText();
    setup.panel = bench::scenario::parsePanelConfig(bench::scenario::builtInPanelConfigText(), "built-in panel.cfg");
    setup.gaugesDir = gaugesDir;
    setup.paused = paused;
    setup.moduleCheckEveryS = 0.05;
    return setup;
}

// Construction leaves the bench running and the server answering; destruction stops both. The get
// and post helpers throw on a missing answer or a status other than 200, so a caller only ever
// receives parsed JSON.
class Served {
public:
    explicit Served(bench::web::LiveSetup setup, std::chrono::milliseconds requestDeadline = bench::web::kRequestDeadline)
        : bench_(std::make_unique<bench::web::LiveBench>(std::move(setup))),
          server_(std::make_unique<bench::web::Server>(*bench_, nullptr)) {
        server_->setRequestDeadline(requestDeadline);
        // Port 0 lets the system pick a free port; the number bind returns is what client() and
        // host() build on, so it must be stored before either is used.
        port_ = server_->bind(0);
        bench_->start();
        server_->start();
    }
    ~Served() {
        // The server goes first because it works on a reference to the bench.
        server_->stop();
        bench_->stop();
    }
    int port() const { return port_; }
    bench::web::LiveBench& bench() { return *bench_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(std::chrono::seconds(120));
        return c;
    }
    json get(const std::string& path) const {
        auto c = client();
        auto res = c.Get(path.c_str());
        // A failed request yields an empty result, so this test must come before res is
        // dereferenced.
        if (!res) throw std::runtime_error("GET " + path + ": no answer");
        if (res->status != 200) throw std::runtime_error("GET " + path + ": " + std::to_string(res->status) + " " + res->body);
        return json::parse(res->body);
    }
    // The bytes of one connection answered in memory, as the server answers a socket's.
    std::vector<bench::web::Server::Exchange> answer(const std::string& bytes, size_t maxRequests = SIZE_MAX) {
        return server_->answer(bytes, maxRequests);
    }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }
    json post(const std::string& path, const json& body) const {
        auto c = client();
        auto res = c.Post(path.c_str(), body.dump(), "application/json");
        if (!res) throw std::runtime_error("POST " + path + ": no answer");
        if (res->status != 200) throw std::runtime_error("POST " + path + ": " + std::to_string(res->status) + " " + res->body);
        return json::parse(res->body);
    }

private:
    std::unique_ptr<bench::web::LiveBench> bench_;
    // Declared after bench_, so it is built from a live bench and destroyed before it.
    std::unique_ptr<bench::web::Server> server_;
    int port_ = 0;
};

// Status and body of an answer as it went out (a 100 Continue before it passed over).
inline std::pair<int, std::string> statusAndBody(const std::string& answer) {
    // Each pass jumps over one 1xx head: "HTTP/1.1 100 Continue" is 21 characters, so with its
    // blank line at moves from 0 to 25. If the blank line is missing, npos + 4 wraps to 3, where
    // no status line matches, and the loop ends.
    size_t at = 0;
    while (answer.compare(at, 9, "HTTP/1.1 ") == 0 && answer.compare(at + 9, 1, "1") == 0) at = answer.find("\r\n\r\n", at) + 4;
    const size_t end = answer.find("\r\n\r\n", at);
    // Status 0 marks text that holds no complete final head; the whole text comes back for the
    // failure message.
    if (answer.compare(at, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return {0, answer};
    return {std::stoi(answer.substr(at + 9, 3)), answer.substr(end + 4)};
}

// host and extra are whole header lines, each ending in CRLF, as Served::host() returns. With
// extra empty, the lone CRLF still closes the head; a body of "{}" gives Content-Length 2.
inline std::string postBytes(const std::string& host, const std::string& path, const std::string& body, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

}  // namespace web_tests
