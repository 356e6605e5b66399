// The live bench's HTTP face: the page and the JSON API, on 127.0.0.1 only.
//
// Only requests that name this server in their Host header (127.0.0.1 or localhost with the
// port) are answered, and a POST from a page of another origin is refused, so that no web page
// a person visits can drive the bench (nor read its answers: none may be embedded in another
// site's page). Bodies are small: a larger one is refused with 413 however it is framed, before
// more of it is read, and a JSON body that nests deeper than any request of this API is refused
// before it is parsed. A request must arrive whole within a deadline, and a connection waiting
// for its bytes holds one of many workers, so that slow clients cannot lock out the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/web/live_bench.h"

namespace httplib {
class Server;
}

namespace bench::web {

constexpr size_t kMaxBodyBytes = 16 * 1024;
constexpr int kMaxJsonDepth = 16;
constexpr std::chrono::milliseconds kRequestDeadline{10000};  // from its first byte to its last
constexpr size_t kMaxServerThreads = 128;                     // each serving one connection

class Server {
public:
    // `log` hears one line per request that fails (status 400 and up), when given.
    Server(LiveBench& bench, std::ostream* log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and returns the port; throws std::runtime_error.
    int bind(int port);
    // Answers requests until stop(); or on a thread of its own.
    void run();
    void start();
    void stop();
    int port() const { return port_; }
    // The time a request has to arrive whole (kRequestDeadline unless set before start()).
    void setRequestDeadline(std::chrono::milliseconds deadline);

    // One request and what went back for it, when the bytes of a connection are answered in memory.
    struct Exchange {
        std::string method, path;  // as read; empty when the request line and headers could not be read
        std::string answer;        // the status line, headers and body as sent (a 100 Continue before them)
    };
    // Answers the requests in `bytes` as if a client had sent them on one connection to port()
    // (0 before bind()), each byte arriving as the server reads it, through the same reading,
    // routing and writing as a socket's, in order, on the calling thread; the connection is
    // closed after `maxRequests` answers as after the server's own keep-alive count. For
    // requests no client library sends, and for fuzzing.
    std::vector<Exchange> answer(std::string_view bytes, size_t maxRequests = SIZE_MAX);

private:
    void routes();

    LiveBench& bench_;
    std::ostream* log_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace bench::web
