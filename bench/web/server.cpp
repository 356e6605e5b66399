#include "bench/web/server.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "bench/scenario/json_fields.h"
#include "bench/scenario/scenario_error.h"
#include "bench/web/page_files.h"
#include "ehsi/structure.h"

namespace bench::web {

namespace {

using nlohmann::json;

// What the request being answered on this thread has come to, beyond what httplib keeps: its
// connection is to be closed after the answer (the rest of a body too large was not read), or the
// request did not arrive whole in time.
struct RequestState {
    bool closeAfter = false;
    bool timedOut = false;
};
thread_local RequestState requestState;

std::string secondsText(std::chrono::milliseconds t) {
    std::ostringstream text;
    text << t.count() / 1000.0 << " s";
    return text.str();
}

std::string timeoutMessage(std::chrono::milliseconds deadline) {
    return "the request did not arrive whole within " + secondsText(deadline);
}

// An answer made by hand, when httplib has none to give: the request line itself came too slowly.
std::string timeoutAnswer(std::chrono::milliseconds deadline) {
    const std::string body = json{{"error", timeoutMessage(deadline)}, {"field", ""}, {"status", 408}}.dump();
    return "HTTP/1.1 408 Request Timeout\r\nContent-Type: application/json\r\nCross-Origin-Resource-Policy: same-origin\r\n"
           "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

constexpr std::chrono::milliseconds kPollStep{100};  // how often a waiting connection looks whether the server stops
constexpr std::chrono::milliseconds kWriteTimeout{5000};
constexpr std::chrono::milliseconds kLingerAfterRefusal{500};
constexpr size_t kLingerBytes = 1024 * 1024;

// A connection's socket, read through a buffer (httplib reads a request line and its headers a
// byte at a time). A request's bytes must all come before its deadline: a read after it fails,
// as one does when the server stops.
class SocketStream : public httplib::Stream {
public:
    SocketStream(socket_t sock, const std::atomic<socket_t>& listening) : sock_(sock), listening_(listening) {}

    // Waits up to `idle` for the first byte of another request; false when none comes or the server stops.
    bool awaitRequest(std::chrono::milliseconds idle) {
        const auto until = std::chrono::steady_clock::now() + idle;
        while (at_ == filled_) {
            if (listening_ == INVALID_SOCKET) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const int ready = waitFor(POLLIN, std::min(left, kPollStep));
            if (ready < 0) return false;
            if (ready > 0) return fill() > 0;
        }
        return true;
    }
    void startRequest(std::chrono::milliseconds deadline) {
        deadline_ = std::chrono::steady_clock::now() + deadline;
        written_ = 0;
    }
    size_t written() const { return written_; }

    bool is_readable() const override { return at_ < filled_; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        if (at_ == filled_) {
            while (true) {
                if (listening_ == INVALID_SOCKET) return -1;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    requestState.timedOut = true;
                    return -1;
                }
                const int ready = waitFor(POLLIN, std::min(left, kPollStep));
                if (ready < 0) return -1;
                if (ready > 0) break;
            }
            const ssize_t n = fill();
            if (n <= 0) return n;
        }
        const size_t n = std::min(size, filled_ - at_);
        std::memcpy(ptr, buffer_ + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        size_t sent = 0;
        while (sent < size) {
            if (waitFor(POLLOUT, kWriteTimeout) <= 0) return -1;
            const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            sent += static_cast<size_t>(n);
        }
        written_ += sent;
        return static_cast<ssize_t>(sent);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

    // After an answer whose request was not read whole: what the client still sends is read and
    // dropped for a moment before the socket closes, so that the answer is not lost to a reset.
    void linger() {
        ::shutdown(sock_, SHUT_WR);
        const auto until = std::chrono::steady_clock::now() + kLingerAfterRefusal;
        for (size_t dropped = 0; dropped < kLingerBytes && std::chrono::steady_clock::now() < until;) {
            if (waitFor(POLLIN, kPollStep) <= 0) continue;
            const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            if (n <= 0) break;
            dropped += static_cast<size_t>(n);
        }
    }

private:
    int waitFor(short events, std::chrono::milliseconds timeout) const {
        pollfd p{.fd = sock_, .events = events, .revents = 0};
        int ready;
        do ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        while (ready < 0 && errno == EINTR);
        return ready;
    }
    ssize_t fill() {
        ssize_t n;
        do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
        while (n < 0 && errno == EINTR);
        at_ = 0;
        filled_ = n > 0 ? static_cast<size_t>(n) : 0;
        return n;
    }
    template <typename Ask>
    void address(Ask ask, std::string& ip, int& port) const {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        char text[INET_ADDRSTRLEN] = "";
        if (ask(sock_, reinterpret_cast<sockaddr*>(&a), &length) == 0 && a.sin_family == AF_INET) {
            ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
            port = ntohs(a.sin_port);
        }
        ip = text;
    }

    socket_t sock_;
    const std::atomic<socket_t>& listening_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    char buffer_[4096];
    size_t at_ = 0, filled_ = 0;
    size_t written_ = 0;
};

// Workers for connections, started as they are needed up to a most and kept: a connection holds
// its worker while it waits for a request's bytes, so there are many, each with a small stack.
class WorkerPool : public httplib::TaskQueue {
public:
    WorkerPool(size_t maxWorkers, size_t stackBytes) : max_(maxWorkers), stackBytes_(stackBytes) {}
    ~WorkerPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && workers_.size() < max_) {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, stackBytes_);
            pthread_t worker;
            if (pthread_create(&worker, &attributes, &WorkerPool::work, this) == 0) workers_.push_back(worker);
            pthread_attr_destroy(&attributes);
        }
        lock.unlock();
        wake_.notify_one();
    }
    void shutdown() override {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        const std::vector<pthread_t> workers = workers_;
        lock.unlock();
        wake_.notify_all();
        for (pthread_t w : workers) pthread_join(w, nullptr);
    }

private:
    static void* work(void* self) {
        static_cast<WorkerPool*>(self)->serve();
        return nullptr;
    }
    void serve() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, with nothing left
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const size_t max_, stackBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<pthread_t> workers_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

constexpr size_t kWorkerStackBytes = 1024 * 1024;

// A connection's bytes in memory: the request bytes read from a string, the answer bytes
// written to another.
class MemoryStream : public httplib::Stream {
public:
    // Only a view of the request bytes is kept, so they must outlive the stream.
    MemoryStream(std::string_view in, int localPort) : in_(in), localPort_(localPort) {}
    void writeTo(std::string* out) { out_ = out; }
    bool is_readable() const override { return at_ < in_.size(); }
    bool is_writable() const override { return out_ != nullptr; }
    ssize_t read(char* ptr, size_t size) override {
        // at_ never passes the end of in_, so the subtraction cannot wrap. At the end n is 0, and
        // a read of 0 bytes tells the library that the connection is over.
        const size_t n = std::min(size, in_.size() - at_);
        std::memcpy(ptr, in_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // There is a place to write to only while a request is being answered; outside that a
        // write fails like one on a closed connection.
        if (out_ == nullptr) return -1;
        out_->append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = localPort_;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string_view in_;
    size_t at_ = 0;
    int localPort_;
    std::string* out_ = nullptr;
};

// httplib's server, with its listening socket's queue made long: the library asks for 5, and
// clients that connect at once beyond that wait a second for the retry of their SYN. It also
// answers a connection held in memory, request by request as it answers a socket's.
class ListeningServer : public httplib::Server {
public:
    void lengthenQueue() { ::listen(svr_sock_, SOMAXCONN); }
    std::chrono::milliseconds requestDeadline = kRequestDeadline;

    std::vector<bench::web::Server::Exchange> answerInMemory(std::string_view bytes, int port, size_t maxRequests) {
        MemoryStream stream(bytes, port);
        std::vector<bench::web::Server::Exchange> out;
        for (size_t left = std::min(keep_alive_max_count_, maxRequests); left > 0 && stream.is_readable(); --left) {
            bench::web::Server::Exchange& e = out.emplace_back();
            stream.writeTo(&e.answer);
            bool closed = false;
            const bool kept = process_request(stream, /*close_connection=*/left == 1, closed, [&e](httplib::Request& req) {
                e.method = req.method;
                e.path = req.path;
            });
            stream.writeTo(nullptr);
            if (e.answer.empty()) out.pop_back();  // the connection ended before a request line
            if (!kept || closed || std::exchange(requestState, {}).closeAfter) break;
        }
        return out;
    }

private:
    // A connection as httplib answers one, each request read against its deadline.
    bool process_and_close_socket(socket_t sock) override {
        SocketStream stream(sock, svr_sock_);
        bool kept = false;
        for (size_t left = keep_alive_max_count_; left > 0 && stream.awaitRequest(std::chrono::seconds(keep_alive_timeout_sec_)); --left) {
            stream.startRequest(requestDeadline);
            requestState = {};
            bool closed = false;
            kept = process_request(stream, /*close_connection=*/left == 1, closed, nullptr);
            const RequestState state = std::exchange(requestState, {});
            if (state.timedOut && stream.written() == 0) {
                const std::string answer = timeoutAnswer(requestDeadline);
                stream.write(answer.data(), answer.size());
            }
            if (state.closeAfter || state.timedOut) {
                stream.linger();
                break;
            }
            if (!kept || closed) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return kept;
    }
};

// A kept connection occupies one of the pool's threads while it waits for its next request, so an
// idle one has to give the thread back after a few seconds.
constexpr time_t kKeepAliveS = 5;
constexpr size_t kKeepAliveRequests = 1000;
constexpr int kMaxCoordinate = 100000;

// With scripts and styles limited to 'self', the browser ignores inline ones, so the page's code
// and styles must stay in files of their own. Pictures may also come from blob: and data: URLs.
const char* const kPageSecurityPolicy =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; script-src 'self'; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// Texts in an answer may hold bytes that are not UTF-8 (a path, a header, a gauge's text, a
// station's name): each such byte goes out as U+FFFD rather than failing the answer.
void sendJson(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// The message of the answer being made on this thread, for the log (the body may go out compressed).
thread_local std::string lastError;

void sendError(httplib::Response& res, int status, const std::string& field, const std::string& message) {
    // Handler, error handler and logger run on the same thread for one request, so a thread-local
    // text reaches the log without a lock. The logger empties it afterwards.
    lastError = message;
    sendJson(res, {{"error", message}, {"field", field}, {"status", status}}, status);
}

// A body nesting arrays and objects deeper than any request of this API is refused before it is
// parsed (or handed on to be): the parser and what it makes recurse as deep as the body nests. The
// depth is followed as the body arrives, so that one nesting without end is refused at once.
std::string tooDeepMessage() {
    return "the body nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

void checkDepth(std::string_view body) {
    if (scenario::JsonNesting(kMaxJsonDepth).take(body)) throw ApiError(400, "", tooDeepMessage());
}

// The body as a JSON object; a malformed one is answered with 400.
json objectBody(const std::string& text) {
    checkDepth(text);
    json body;
    try {
        body = json::parse(text);
    } catch (const json::parse_error& e) {
        throw ApiError(400, "", std::string("the body is not valid JSON: ") + e.what());
    }
    if (!body.is_object()) throw ApiError(400, "", "the body must be a JSON object { ... }");
    return body;
}

// Stops at the first key that is not allowed and names it as the field at fault. A body of {"do":
// "pause", "at": 5} is answered with "unknown field 'at' (known here: do)", so a misspelt or
// misplaced field is not silently ignored.
void allowOnly(const json& body, std::initializer_list<const char*> keys) {
    for (const auto& [key, value] : body.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (known) continue;
        std::string list;
        for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
        throw ApiError(400, key, "unknown field '" + key + "' (known here: " + list + ")");
    }
}

std::string textField(const json& body, const char* key) {
    if (!body.contains(key)) throw ApiError(400, key, std::string("the field '") + key + "' is missing");
    const json& v = body.at(key);
    // An empty text is refused like a wrong type, so callers never get "". This matters for the
    // gauge name, where the bench takes an empty one for the whole panel.
    if (!v.is_string() || v.get<std::string>().empty())
        throw ApiError(400, key, std::string(key) + " must be text, not " + v.dump());
    return v.get<std::string>();
}

int integerField(const json& body, const char* key, int low, int high) {
    // The caller must have checked that the key is there: at() throws the JSON library's own
    // exception for a missing one, which would be answered with 500 instead of 400. The same holds
    // for numberField.
    const json& v = body.at(key);
    // A whole number written as 3.0 is accepted, 2.5 is not.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::floor(v.get<double>()) != v.get<double>())
        throw ApiError(400, key, std::string(key) + " must be a whole number, not " + v.dump());
    const double d = v.get<double>();
    // The range is checked on the double, before the cast, because casting a double that does not
    // fit an int is undefined.
    if (d < low || d > high)
        throw ApiError(400, key, std::string(key) + " must lie between " + std::to_string(low) + " and " +
                                     std::to_string(high) + ", not " + v.dump());
    return static_cast<int>(d);
}

double numberField(const json& body, const char* key, double low, double high) {
    const json& v = body.at(key);
    if (!v.is_number()) throw ApiError(400, key, std::string(key) + " must be a number, not " + v.dump());
    const double d = v.get<double>();
    if (!(d >= low && d <= high))
        throw ApiError(400, key, std::string(key) + " must lie between " + json(low).dump() + " and " +
                                     json(high).dump() + ", not " + v.dump());
    return d;
}

double scaleOf(const httplib::Request& req) {
    if (!req.has_param("scale")) return 1.0;
    const std::string text = req.get_param_value("scale");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= kMinPictureScale && v <= kMaxPictureScale))
        throw ApiError(400, "scale", "scale must be a number from " + scenario::numberText(kMinPictureScale) + " to " +
                                         scenario::numberText(kMaxPictureScale) + ", not '" + text + "'");
    return v;
}

json clickRequest(LiveBench& bench, const json& body) {
    allowOnly(body, {"gauge", "control", "x", "y", "button", "repeat"});
    const std::string gauge = body.contains("gauge") ? textField(body, "gauge") : kEhsiGaugeName;
    const int repeat = body.contains("repeat") ? integerField(body, "repeat", 1, kMaxRepeat) : 1;
    const bool byName = body.contains("control"), byPoint = body.contains("x") || body.contains("y");
    if (byName == byPoint)
        throw ApiError(400, byName ? "control" : "", "give either 'control' or 'x' and 'y'");
    if (byName) {
        if (body.contains("button")) throw ApiError(400, "button", "a named control carries its own button");
        return bench.clickControl(gauge, textField(body, "control"), repeat);
    }
    if (!body.contains("x")) throw ApiError(400, "x", "the field 'x' is missing");
    if (!body.contains("y")) throw ApiError(400, "y", "the field 'y' is missing");
    const int x = integerField(body, "x", -kMaxCoordinate, kMaxCoordinate);
    const int y = integerField(body, "y", -kMaxCoordinate, kMaxCoordinate);
    MouseButton button = MouseButton::Left;
    if (body.contains("button")) {
        const std::string b = textField(body, "button");
        if (b == "right") button = MouseButton::Right;
        else if (b != "left") throw ApiError(400, "button", "button must be \"left\" or \"right\", not \"" + b + "\"");
    }
    return bench.clickAt(gauge, x, y, button, repeat);
}

json flightRequest(LiveBench& bench, const json& body, double durationS) {
    // The command is read before the other keys are checked, because the set of allowed keys
    // depends on it: "factor" belongs to speed and "at" to seek.
    const std::string what = textField(body, "do");
    if (what == "pause" || what == "play" || what == "step" || what == "restart") {
        allowOnly(body, {"do"});
        if (what == "pause") bench.pause();
        else if (what == "play") bench.play();
        else if (what == "step") bench.stepTick();
        else bench.restart();
    } else if (what == "speed") {
        allowOnly(body, {"do", "factor"});
        if (!body.contains("factor")) throw ApiError(400, "factor", "the field 'factor' is missing");
        bench.setSpeed(numberField(body, "factor", kMinSpeed, kMaxSpeed));
    } else if (what == "seek") {
        allowOnly(body, {"do", "at"});
        if (!body.contains("at")) throw ApiError(400, "at", "the field 'at' is missing");
        double atS = 0.0;
        try {
            atS = scenario::Field(body.at("at"), "at", "flight").seconds(scenario::kMaxDurationS);
        } catch (const scenario::ScenarioError& e) {
            // A ScenarioError let through would be answered with 500; turned into an ApiError it
            // becomes a 400 that names the field.
            throw ApiError(400, "at", e.what());
        }
        // A time equal to the duration is allowed, so the very end of the flight can be reached.
        if (atS > durationS)
            throw ApiError(400, "at", scenario::clockText(atS) + " is after the end of the flight (" +
                                          scenario::clockText(durationS) + ")");
        // Returns only when the flight has got there, so this request, and the pool thread serving
        // it, waits for the whole re-flight.
        bench.seek(atS);
    } else {
        throw ApiError(400, "do", "unknown flight command '" + what + "' (pause, play, step, restart, speed, seek)");
    }
    // Read by a separate call after the command, so a request on another thread may have changed
    // the flight in between. The answer tells the state at this moment.
    const json state = bench.state();
    return {{"done", what}, {"timeS", state["timeS"]}, {"clock", state["clock"]}, {"running", state["running"]},
            {"speed", state["speed"]}};
}

// A path as the pattern httplib matches it against (a regular expression): "/api/panel.png"
// is that path and not "/api/panel/png" as well.
std::string exactly(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        // strchr also finds the terminating zero of its list, so a zero character has to be ruled
        // out first. "/favicon.ico" becomes "/favicon\.ico".
        if (c != '\0' && std::strchr(".^$|()[]{}*+?\\", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Only requests that name this server in their one Host header are answered, and one other than
// GET and HEAD from a page of another origin, or that its browser says comes from another site, is
// refused: the 403 (a 400 for a header given twice) is made and true returned.
bool refused(int serverPort, const httplib::Request& req, httplib::Response& res) {
    for (const char* name : {"Host", "Origin"}) {
        if (req.headers.count(name) > 1) {
            sendError(res, 400, name, std::string("the header ") + name + " is given more than once");
            return true;
        }
    }
    const std::string port = std::to_string(serverPort);
    const std::string host = req.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
        sendError(res, 403, "Host", "this bench answers only to 127.0.0.1:" + port + " and localhost:" + port);
        return true;
    }
    if (req.method != "GET" && req.method != "HEAD" && req.has_header("Origin")) {
        const std::string origin = req.get_header_value("Origin");
        if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) {
            sendError(res, 403, "Origin", "requests from " + origin + " are refused");
            return true;
        }
    }
    if (req.method != "GET" && req.method != "HEAD" && req.has_header("Sec-Fetch-Site")) {
        const std::string site = req.get_header_value("Sec-Fetch-Site");
        if (site != "same-origin" && site != "none") {
            sendError(res, 403, "Sec-Fetch-Site", "requests from a page of another site (Sec-Fetch-Site: " + site + ") are refused");
            return true;
        }
    }
    return false;
}

// The answer to a request whose body is not read whole is the last on its connection.
void closeAfter(httplib::Response& res) {
    requestState.closeAfter = true;
    res.set_header("Connection", "close");
}

// A request's body as read, at most kMaxBodyBytes of it (expanded, when it is compressed) however
// it is framed, and of JSON no deeper than kMaxJsonDepth; false when it is refused, its answer made.
bool readBody(const httplib::ContentReader& reader, std::string& body, httplib::Response& res, bool isJson) {
    // Past the depth the rest is read and dropped, up to the size limit, so that the connection
    // can carry the next request; beyond that limit it is closed.
    bool tooLarge = false, tooDeep = false;
    size_t read = 0;
    scenario::JsonNesting depth(kMaxJsonDepth);
    const bool whole = reader([&](const char* data, size_t length) {
        if (read + length > kMaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        read += length;
        tooDeep = tooDeep || (isJson && depth.take({data, length}));
        if (!tooDeep) body.append(data, length);
        return true;
    });
    if (whole && !tooLarge && !tooDeep) return true;
    res.body.clear();
    if (!whole || tooLarge) closeAfter(res);
    if (tooDeep) sendError(res, 400, "", tooDeepMessage());
    else if (tooLarge) res.status = 413;
    else if (requestState.timedOut) res.status = 408;
    else if (res.status < 400) res.status = 400;
    return false;
}

// A body refused before it is read, its answer made: one declared larger than the limit or framed
// twice over, or one with a method that takes none here (httplib would read one of PUT, PATCH,
// DELETE or PRI whole; one of GET would be read as the next request).
bool refusedBody(const httplib::Request& req, httplib::Response& res) {
    const auto refuse = [&](int status, const std::string& message) {
        closeAfter(res);
        if (message.empty()) res.status = status;
        else sendError(res, status, "", message);
        return true;
    };
    const bool chunked = req.has_header("Transfer-Encoding");
    const size_t lengths = req.headers.count("Content-Length");
    if (lengths > 1 || (lengths == 1 && chunked) || req.headers.count("Transfer-Encoding") > 1)
        return refuse(400, "the body's length is given more than once (Content-Length, Transfer-Encoding)");
    uint64_t length = 0;
    if (lengths == 1) {
        const std::string text = req.get_header_value("Content-Length");
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error == std::errc::result_out_of_range) return refuse(413, "");
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return refuse(400, "Content-Length must be a number of bytes, not '" + text + "'");
    }
    if (req.method == "POST") return length > kMaxBodyBytes ? refuse(413, "") : false;
    if (req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE" || req.method == "PRI") return refuse(405, "");
    if (chunked || length > 0) return refuse(400, "a " + req.method + " request carries no body");
    return false;
}

}  // namespace

Server::Server(LiveBench& bench, std::ostream* log)
    : bench_(bench), log_(log), http_(std::make_unique<ListeningServer>()) {
    http_->new_task_queue = [] { return new WorkerPool(kMaxServerThreads, kWorkerStackBytes); };
    http_->set_payload_max_length(kMaxBodyBytes);
    http_->set_default_headers({{"Cross-Origin-Resource-Policy", "same-origin"}});
    http_->set_tcp_nodelay(true);  // answers go out at once, not after the client's delayed ACK
    // The address may be taken again at once after a bench ended, but never shared with a bench
    // that still listens on it (the library's default would share the port).
    http_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_keep_alive_timeout(kKeepAliveS);
    http_->set_keep_alive_max_count(kKeepAliveRequests);
    routes();
}

Server::~Server() { stop(); }

int Server::bind(int port) {
    const int bound = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        const int error = errno;
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                                 (error == EADDRINUSE ? ": the port is in use (another bench serve?); --port 0 takes a free one"
                                                      : std::string(": ") + std::strerror(error)));
    }
    static_cast<ListeningServer&>(*http_).lengthenQueue();
    port_ = bound;
    return bound;
}

void Server::setRequestDeadline(std::chrono::milliseconds deadline) {
    static_cast<ListeningServer&>(*http_).requestDeadline = deadline;
}

void Server::run() { http_->listen_after_bind(); }

std::vector<Server::Exchange> Server::answer(std::string_view bytes, size_t maxRequests) {
    // Runs on the calling thread, without the pool or a socket, and blocks until the last answer
    // is complete.
    return static_cast<ListeningServer&>(*http_).answerInMemory(bytes, port_, maxRequests);
}

void Server::start() {
    // Control returns to the caller once the library reports that it is running, so a stop() that
    // follows finds a server to stop.
    thread_ = std::thread([this] { run(); });
    while (!http_->is_running() && thread_.joinable()) std::this_thread::yield();
}

void Server::stop() {
    // The order matters: run() returns only after the library has been stopped, so joining first
    // would wait forever. When run() was called directly there is no thread to join, and a second
    // stop() finds none either.
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

void Server::routes() {
    httplib::Server& s = *http_;

    // The API's answers are whole: each is made anew, so that a range of one would not fit
    // another, and a range asked of one is not given (a server may always answer in full). The
    // request is the library's own, only handed on as const.
    //
    // A body is refused before it is read when it is declared larger than the limit, or comes
    // with a method that takes none here; one that turns out larger is refused as it does.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/api/", 0) == 0) const_cast<httplib::Request&>(req).ranges.clear();
        if (refusedBody(req, res)) return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        return refusedBody(req, res) ? res.status : 100;
    });

    // Requests from elsewhere are refused where they are answered, once their body has been
    // read: before it, the body of a refused request would be read as the connection's next
    // request, one the browser of another site could have written whole.
    const auto guarded = [this](httplib::Server::Handler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            if (!refused(port_, req, res)) handler(req, res);
        };
    };

    // Errors without a body of their own (404, 413, ...) get one in the same form.
    s.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        if (requestState.timedOut && res.status == 400) {  // the headers came too slowly
            res.status = 408;
            closeAfter(res);
        }
        // One with its body made (a refusal before the body was read among them) goes out as it is;
        // handled, so that httplib gives it its length on every path.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Handled;
        if (res.status == 404 && refused(port_, req, res)) return httplib::Server::HandlerResponse::Handled;
        const std::string message = res.status == 404   ? "no such path: " + req.path
                                    : res.status == 413 ? "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"
                                    : res.status == 408 ? timeoutMessage(static_cast<ListeningServer&>(*http_).requestDeadline)
                                    : res.status == 405 ? "this bench takes GET, HEAD and POST, not " + req.method
                                                        : "HTTP status " + std::to_string(res.status);
        sendError(res, res.status, "", message);
        return httplib::Server::HandlerResponse::Handled;
    }));

    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ApiError& e) {
            sendError(res, e.status(), e.field(), e.what());
        } catch (const std::exception& e) {
            sendError(res, 500, "", e.what());
        } catch (...) {
            sendError(res, 500, "", "unknown failure");
        }
    });

    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (log_ == nullptr || res.status < 400) {
            lastError.clear();
            return;
        }
        // A failure that repeats (a page asking again and again) is told once, then counted.
        static std::mutex logMutex;
        static std::string lastLine;
        static uint64_t repeats = 0;
        const std::string line = req.method + " " + req.path + " " + std::to_string(res.status) + (lastError.empty() ? "" : " " + lastError);
        lastError.clear();
        std::lock_guard lock(logMutex);
        if (line == lastLine) {  // told again at 1, 2, 4, 8 ... repeats
            ++repeats;
            if ((repeats & (repeats - 1)) == 0) *log_ << "  (the same " << repeats << (repeats == 1 ? " time" : " times") << " more)" << std::endl;
            return;
        }
        lastLine = line;
        repeats = 0;
        *log_ << line << std::endl;
    });

    for (const PageFile& f : pageFiles()) {
        const std::string path = f.path;
        const auto serve = [f](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Security-Policy", kPageSecurityPolicy);
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Cache-Control", "no-cache");
            res.set_content(f.data, f.size, f.contentType);
        };
        s.Get(exactly(path), guarded(serve));
        if (path == "/index.html") s.Get("/", guarded(serve));
    }

    s.Get(exactly("/favicon.ico"), guarded([](const httplib::Request&, httplib::Response& res) { res.status = 204; }));
    s.Get("/api/info", guarded([this](const httplib::Request&, httplib::Response& res) { sendJson(res, bench_.info()); }));
    s.Get("/api/state", guarded([this](const httplib::Request&, httplib::Response& res) { sendJson(res, bench_.state()); }));
    s.Get("/api/history", guarded([this](const httplib::Request&, httplib::Response& res) { sendJson(res, bench_.history()); }));
    s.Get(exactly("/api/scenario"), guarded([this](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_header("Content-Disposition", "attachment; filename=\"session.json\"");
        res.set_content(bench_.sessionScenario().dump(2, ' ', false, json::error_handler_t::replace) + "\n", "application/json");
    }));
    // A picture of the moment the client has already is answered with 304 and costs nothing.
    const auto picture = [this](const std::string& gauge, const httplib::Request& req, httplib::Response& res) {
        const double scale = scaleOf(req);
        std::optional<size_t> window;
        if (req.has_param("window")) {
            const std::string text = req.get_param_value("window");
            char* end = nullptr;
            const unsigned long n = std::strtoul(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(text[0])) || n > 100000)
                throw ApiError(400, "window", "window takes a window's number (0 for the first), not '" + text + "'");
            window = n;
        }
        res.set_header("Cache-Control", "no-cache");
        if (req.has_header("If-None-Match")) {
            // One look at the tag: the flight may pass on between two.
            if (const std::string tag = bench_.pictureTag(); req.get_header_value("If-None-Match") == tag) {
                res.status = 304;
                res.set_header("ETag", tag);
                return;
            }
        }
        const LiveBench::Picture p = bench_.picturePng(gauge, scale, window);
        res.set_header("ETag", p.tag);
        res.set_content(p.png->data(), p.png->size(), "image/png");
    };
    s.Get(exactly("/api/panel.png"), guarded([picture](const httplib::Request& req, httplib::Response& res) { picture("", req, res); }));
    s.Get(R"(/api/gauge/([^/]+)\.png)", guarded([picture](const httplib::Request& req, httplib::Response& res) {
        picture(req.matches[1].str(), req, res);
    }));

    // A POST's body is read here, at most kMaxBodyBytes of it, before the request is refused or
    // answered; one larger is refused as it is found to be.
    using BodyHandler = std::function<void(const httplib::Request&, httplib::Response&, const std::string&)>;
    const auto withBody = [this](BodyHandler handler, bool isJson = true) {
        return httplib::Server::HandlerWithContentReader(
            [this, handler = std::move(handler), isJson](const httplib::Request& req, httplib::Response& res,
                                                         const httplib::ContentReader& reader) {
                std::string body;
                if (readBody(reader, body, res, isJson) && !refused(port_, req, res)) handler(req, res, body);
            });
    };
    s.Post("/api/click", withBody([this](const httplib::Request&, httplib::Response& res, const std::string& body) {
        sendJson(res, clickRequest(bench_, objectBody(body)));
    }));
    s.Post("/api/flight", withBody([this](const httplib::Request&, httplib::Response& res, const std::string& body) {
        sendJson(res, flightRequest(bench_, objectBody(body), bench_.durationS()));
    }));
    s.Post("/api/action", withBody([this](const httplib::Request&, httplib::Response& res, const std::string& body) {
        sendJson(res, bench_.action(body));
    }));

    // The other method on a known path.
    for (const char* path : {"/api/click", "/api/flight", "/api/action"})
        s.Get(path, guarded([](const httplib::Request&, httplib::Response& res) {
            sendError(res, 405, "", "this path takes POST");
        }));
    for (const char* path : {"/api/info", "/api/state", "/api/history", "/api/panel.png", "/api/scenario"})
        s.Post(exactly(path), withBody([](const httplib::Request&, httplib::Response& res, const std::string&) {
            sendError(res, 405, "", "this path takes GET");
        }, /*isJson=*/false));
    s.Post(".*", withBody([](const httplib::Request&, httplib::Response& res, const std::string&) { res.status = 404; }, /*isJson=*/false));
}

}  // namespace bench::web
