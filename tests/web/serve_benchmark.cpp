// How fast the live bench answers over HTTP on 127.0.0.1, with the flight running at 1x: not a
// test, run by hand.
//   serve_benchmark pictures SCALE COUNT     COUNT panel pictures one after another at SCALE, the
//                                            flight at 64x so that each is drawn afresh
//   serve_benchmark state CLIENTS COUNT      CLIENTS clients at once, COUNT state requests each
// Prints the rate or the latencies (median, 95th and 99th percentile, most).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "web_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxCount = 100000;
constexpr int kMaxClients = 64;

int usage() {
    std::fprintf(stderr, "usage: serve_benchmark pictures SCALE COUNT | state CLIENTS COUNT\n");
    return 2;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string what = argv[1];
    const double first = std::atof(argv[2]);
    const int count = std::atoi(argv[3]);
    if (count < 1 || count > kMaxCount) return usage();
    web_tests::Served served(web_tests::builtInSetup(/*paused=*/false));
    if (what == "pictures") {
        if (!(first >= bench::web::kMinPictureScale && first <= bench::web::kMaxPictureScale)) return usage();
        served.post("/api/flight", {{"do", "speed"}, {"factor", 64}});
        auto client = served.client();
        const std::string path = "/api/panel.png?scale=" + std::string(argv[2]);
        size_t bytes = 0;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            auto res = client.Get(path.c_str());
            if (!res || res->status != 200) return 1;
            bytes += res->body.size();
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("pictures at %sx: %d in %.2f s, %.1f a second, %.0f KiB each\n", argv[2], count, s, count / s,
                    static_cast<double>(bytes) / count / 1024.0);
        return 0;
    }
    if (what == "state") {
        const int clients = static_cast<int>(first);
        if (clients < 1 || clients > kMaxClients) return usage();
        std::vector<std::vector<double>> latencies(clients);
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto client = served.client();
                client.set_keep_alive(true);
                for (int i = 0; i < count; ++i) {
                    const auto t0 = Clock::now();
                    auto res = client.Get("/api/state");
                    if (!res || res->status != 200) std::exit(1);
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
            });
        }
        for (std::thread& t : threads) t.join();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::printf("state requests, %d clients x %d: %.0f a second; latency median %.2f ms, p95 %.2f ms, p99 %.2f ms, "
                    "most %.2f ms\n",
                    clients, count, all.size() / s, percentile(all, 0.5), percentile(all, 0.95), percentile(all, 0.99),
                    *std::max_element(all.begin(), all.end()));
        return 0;
    }
    return usage();
}
