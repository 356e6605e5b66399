#include "bench/web/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>

#include "bench/scenario/json_fields.h"
#include "bench/scenario/scenario_error.h"
#include "bench/web/page_files.h"
#include "ehsi/structure.h"

namespace bench::web {

namespace {

using nlohmann::json;

// "0.25", "4": a limit as the messages write it.
std::string limitText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A connection's bytes in memory: the request bytes read from a string, the answer bytes
// written to another.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string_view in, int localPort) : in_(in), localPort_(localPort) {}
    void writeTo(std::string* out) { out_ = out; }
    bool is_readable() const override { return at_ < in_.size(); }
    bool is_writable() const override { return out_ != nullptr; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, in_.size() - at_);
        std::memcpy(ptr, in_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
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
            if (!kept || closed) break;
        }
        return out;
    }
};

constexpr size_t kServerThreads = 24;       // the page, scripts and load tests at once
constexpr time_t kKeepAliveS = 5;
constexpr size_t kKeepAliveRequests = 1000;
constexpr int kMaxCoordinate = 100000;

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
    lastError = message;
    sendJson(res, {{"error", message}, {"field", field}, {"status", status}}, status);
}

// The body as a JSON object; a malformed one is answered with 400.
json objectBody(const httplib::Request& req) {
    json body;
    try {
        body = json::parse(req.body);
    } catch (const json::parse_error& e) {
        throw ApiError(400, "", std::string("the body is not valid JSON: ") + e.what());
    }
    if (!body.is_object()) throw ApiError(400, "", "the body must be a JSON object { ... }");
    return body;
}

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
    if (!v.is_string() || v.get<std::string>().empty())
        throw ApiError(400, key, std::string(key) + " must be text, not " + v.dump());
    return v.get<std::string>();
}

int integerField(const json& body, const char* key, int low, int high) {
    const json& v = body.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::floor(v.get<double>()) != v.get<double>())
        throw ApiError(400, key, std::string(key) + " must be a whole number, not " + v.dump());
    const double d = v.get<double>();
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
        throw ApiError(400, "scale", "scale must be a number from " + limitText(kMinPictureScale) + " to " +
                                         limitText(kMaxPictureScale) + ", not '" + text + "'");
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
            throw ApiError(400, "at", e.what());
        }
        if (atS > durationS)
            throw ApiError(400, "at", scenario::clockText(atS) + " is after the end of the flight (" +
                                          scenario::clockText(durationS) + ")");
        bench.seek(atS);
    } else {
        throw ApiError(400, "do", "unknown flight command '" + what + "' (pause, play, step, restart, speed, seek)");
    }
    const json state = bench.state();
    return {{"done", what}, {"timeS", state["timeS"]}, {"clock", state["clock"]}, {"running", state["running"]},
            {"speed", state["speed"]}};
}

// A path as the pattern httplib matches it against (a regular expression): "/api/panel.png"
// is that path and not "/api/panel/png" as well.
std::string exactly(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        if (c != '\0' && std::strchr(".^$|()[]{}*+?\\", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Only requests that name this server in their Host header are answered, and one other than GET
// and HEAD from a page of another origin is refused: the 403 is made and true returned.
bool refused(int serverPort, const httplib::Request& req, httplib::Response& res) {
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
    return false;
}

}  // namespace

Server::Server(LiveBench& bench, std::ostream* log)
    : bench_(bench), log_(log), http_(std::make_unique<ListeningServer>()) {
    http_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    http_->set_payload_max_length(kMaxBodyBytes);
    http_->set_tcp_nodelay(true);  // answers go out at once, not after the client's delayed ACK
    http_->set_keep_alive_timeout(kKeepAliveS);
    http_->set_keep_alive_max_count(kKeepAliveRequests);
    routes();
}

Server::~Server() { stop(); }

int Server::bind(int port) {
    const int bound = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    static_cast<ListeningServer&>(*http_).lengthenQueue();
    port_ = bound;
    return bound;
}

void Server::run() { http_->listen_after_bind(); }

std::vector<Server::Exchange> Server::answer(std::string_view bytes, size_t maxRequests) {
    return static_cast<ListeningServer&>(*http_).answerInMemory(bytes, port_, maxRequests);
}

void Server::start() {
    thread_ = std::thread([this] { run(); });
    while (!http_->is_running() && thread_.joinable()) std::this_thread::yield();
}

void Server::stop() {
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

void Server::routes() {
    httplib::Server& s = *http_;

    // The API's answers are whole: each is made anew, so that a range of one would not fit
    // another, and a range asked of one is not given (a server may always answer in full). The
    // request is the library's own, only handed on as const.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/api/", 0) == 0) const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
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
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 404 && refused(port_, req, res)) return httplib::Server::HandlerResponse::Handled;
        const std::string message = res.status == 404   ? "no such path: " + req.path
                                    : res.status == 413 ? "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"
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
        static std::mutex logMutex;
        const std::string what = lastError;
        std::lock_guard lock(logMutex);
        *log_ << req.method << " " << req.path << " " << res.status << (what.empty() ? "" : " " + what) << std::endl;
        lastError.clear();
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
    const auto picture = [this](const std::string& gauge, const httplib::Request& req, httplib::Response& res) {
        const std::shared_ptr<const std::string> png = bench_.picturePng(gauge, scaleOf(req));
        res.set_header("Cache-Control", "no-store");
        res.set_content(png->data(), png->size(), "image/png");
    };
    s.Get(exactly("/api/panel.png"), guarded([picture](const httplib::Request& req, httplib::Response& res) { picture("", req, res); }));
    s.Get(R"(/api/gauge/([^/]+)\.png)", guarded([picture](const httplib::Request& req, httplib::Response& res) {
        picture(req.matches[1].str(), req, res);
    }));

    s.Post("/api/click", guarded([this](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, clickRequest(bench_, objectBody(req)));
    }));
    s.Post("/api/flight", guarded([this](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, flightRequest(bench_, objectBody(req), bench_.durationS()));
    }));
    s.Post("/api/action", guarded([this](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, bench_.action(req.body));
    }));

    // The other method on a known path.
    for (const char* path : {"/api/click", "/api/flight", "/api/action"})
        s.Get(path, guarded([](const httplib::Request&, httplib::Response& res) {
            sendError(res, 405, "", "this path takes POST");
        }));
    for (const char* path : {"/api/info", "/api/state", "/api/history", "/api/panel.png"})
        s.Post(exactly(path), guarded([](const httplib::Request&, httplib::Response& res) {
            sendError(res, 405, "", "this path takes GET");
        }));
}

}  // namespace bench::web
