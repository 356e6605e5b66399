// What no client may do to the live bench's server: send a body larger than the limit however it
// is framed, nest JSON without end, take longer than the deadline over a request, hold all the
// workers with slow connections, or drive it from a page of another site.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "web_fixture.h"

namespace web_tests {
namespace {

using namespace std::chrono_literals;

// Frames a body with the chunked transfer coding: each piece gets its size and a CRLF before it
// and a CRLF after it, and a chunk of size 0 ends the body. The 14 bytes of the step request cut
// by 3 become chunks of 3, 3, 3, 3 and 2. An empty body gives the end chunk alone; chunkBytes must
// not be 0, or the loop would never advance.
std::string chunked(const std::string& body, size_t chunkBytes = 4096) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += chunkBytes) {
        const std::string part = body.substr(at, chunkBytes);
        char size[16];
        // Chunk sizes travel in hexadecimal, so a full piece of 4096 bytes is announced as 1000.
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string gzipped(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own, to match the Content-Encoding the request declares.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings made by deflateInit2, so it is asked for afterwards. A
    // buffer of that size lets the single Z_FINISH call write everything.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts off the unused tail, which would otherwise be sent and counted as part of the body.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Valid JSON exactly `depth` objects deep: nested(2) is {"a":{"a":1}}. An empty inner is replaced
// by 1, since the innermost key needs a value.
std::string nested(size_t depth, const std::string& inner = "") {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += "{\"a\":";
    s += inner.empty() ? "1" : inner;
    for (size_t i = 0; i < depth; ++i) s += "}";
    return s;
}

// Looks for a whole header line, with exact case, before the blank line, so text in the body
// cannot match. The 2 added keeps the CRLF that ends the last header, so that one is found too.
// Without a blank line, npos + 2 wraps round to 1 and the answer is false.
bool hasHeader(const std::string& answer, const std::string& line) {
    return answer.substr(0, answer.find("\r\n\r\n") + 2).find("\r\n" + line + "\r\n") != std::string::npos;
}

// Requests as bytes on one connection, each followed by a request for the state: where the
// server refuses the rest of a body unread, it closes the connection and answers nothing more.
TEST(ServerLimits, BodiesHeadersAndSitesBeyondWhatTheBenchTakesAreRefusedBeforeTheyAreRead) {
    // One server takes all the cases in turn, so the tick checked at the end counts the steps of
    // the whole table.
    Served s(builtInSetup(true));
    const std::string host = s.host();
    const std::string origin = "http://127.0.0.1:" + std::to_string(s.port());
    // Sent after each case's bytes. Its 200 shows that the server found the exact end of the
    // request before it and kept the connection; no second answer shows that it closed.
    const std::string then = "GET /api/info HTTP/1.1\r\n" + host + "\r\n";
    const std::string step = R"({"do": "step"})";
    const std::string brackets(400 * 1024, '[');
    // One byte over the limit and made of spaces, so nesting cannot be the reason for a refusal.
    const std::string large(bench::web::kMaxBodyBytes + 1, ' ');
    const std::string depthError = "nests arrays and objects deeper than " + std::to_string(bench::web::kMaxJsonDepth) + " levels";
    const std::string chunkedHead = "POST /api/flight HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> statuses;  // the case's answer, then the state's (when the connection stays)
        std::string field, error;   // of the first answer's JSON error
    };
    // Two statuses are expected where the request's end is known and the connection stays usable,
    // one where the rest is left unread. The same brackets give 400 when chunked, as the depth is
    // passed before the size, but 413 when declared, as the length alone decides. Objects nested
    // exactly to the limit still get 400, but for the unknown field 'a', which shows that they
    // were parsed.
    const std::vector<Case> cases = {
        {"400 KB of nested brackets, chunked, refused at the depth", chunkedHead + "\r\n" + chunked(brackets) + then, {400}, "", depthError},
        {"400 KB of nested brackets, declared", postBytes(host, "/api/flight", brackets) + then, {413}, "", "larger than 16384 bytes"},
        {"400 KB of spaces, chunked", chunkedHead + "\r\n" + chunked(std::string(brackets.size(), ' ')) + then, {413}, "", "larger than 16384 bytes"},
        {"nested brackets to an unknown path", postBytes(host, "/api/nothing", std::string(100, '[')) + then, {404, 200}, "", "no such path"},
        {"a chunked body one byte over", chunkedHead + "\r\n" + chunked(large) + then, {413}},
        {"a chunked body in one chunk over", chunkedHead + "\r\n" + chunked(large, large.size()) + then, {413}},
        {"a chunked body within the limit", chunkedHead + "\r\n" + chunked(step, 3) + then, {200, 200}},
        {"a body without a length, read to the end", "POST /api/flight HTTP/1.1\r\n" + host + "\r\n" + large + large, {413}},
        {"a length of 400 MB, the body not sent", "POST /api/flight HTTP/1.1\r\n" + host + "Content-Length: 400000000\r\n\r\n" + then, {413}},
        {"a length past any number", "POST /api/flight HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n" + then, {413}},
        {"a length that is no number", "POST /api/flight HTTP/1.1\r\n" + host + "Content-Length: 12x\r\n\r\n" + then, {400}, "", "Content-Length must be"},
        {"a length that is no number asking to continue",
         "POST /api/flight HTTP/1.1\r\n" + host + "Content-Length: 4x0\r\nExpect: 100-continue\r\n\r\n" + then, {400}, "", "Content-Length must be"},
        {"a length of 400 MB asking to continue",
         "POST /api/flight HTTP/1.1\r\n" + host + "Content-Length: 400000000\r\nExpect: 100-continue\r\n\r\n" + then, {413}},
        {"a small gzip body that expands past the limit",
         postBytes(host, "/api/action", gzipped(std::string(1 << 20, ' ')), "Content-Encoding: gzip\r\n") + then, {413}},
        {"two lengths", postBytes(host, "/api/flight", step, "Content-Length: 3\r\n") + then, {400}, "", "given more than once"},
        {"a length and chunks", postBytes(host, "/api/flight", step, "Transfer-Encoding: chunked\r\n") + then, {400}, "", "given more than once"},
        {"a chunked PUT", "PUT /api/flight HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" + chunked(brackets) + then, {405}},
        {"a GET with a body", "GET /api/state HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(then.size()) + "\r\n\r\n" + then,
         {400}, "", "carries no body"},
        {"nesting past the limit, within the body limit", postBytes(host, "/api/flight", std::string(bench::web::kMaxBodyBytes, '[')) + then,
         {400, 200}, "", depthError},
        {"objects nested one past the limit", postBytes(host, "/api/click", nested(bench::web::kMaxJsonDepth + 1)) + then, {400, 200}, "", depthError},
        {"objects nested to the limit are read", postBytes(host, "/api/click", nested(bench::web::kMaxJsonDepth)) + then,
         {400, 200}, "a", "unknown field 'a'"},
        {"an entry nested past the limit", postBytes(host, "/api/action", "[" + nested(40) + "]") + then, {400, 200}, "", depthError},
        {"brackets within a text are not nesting",
         postBytes(host, "/api/click", R"({"control": ")" + std::string(100, '[') + R"(\"{"})") + then, {400, 200}, "control", "unknown control"},
        {"two Host headers", "GET /api/state HTTP/1.1\r\n" + host + host + "\r\n" + then, {400, 200}, "Host", "more than once"},
        {"two Origin headers", postBytes(host, "/api/flight", step, "Origin: " + origin + "\r\nOrigin: " + origin + "\r\n") + then,
         {400, 200}, "Origin", "more than once"},
        {"a POST its browser says is from another site", postBytes(host, "/api/flight", step, "Sec-Fetch-Site: cross-site\r\n") + then,
         {403, 200}, "Sec-Fetch-Site", "another site"},
        {"a POST from another site of the same name", postBytes(host, "/api/flight", step, "Sec-Fetch-Site: same-site\r\n") + then,
         {403, 200}, "Sec-Fetch-Site", "another site"},
        {"a POST from the bench's own page", postBytes(host, "/api/flight", step, "Origin: " + origin + "\r\nSec-Fetch-Site: same-origin\r\n") + then,
         {200, 200}},
        {"a GET from another site (its answer kept from that site's page)", "GET /api/state HTTP/1.1\r\n" + host + "Sec-Fetch-Site: cross-site\r\n\r\n" + then,
         {200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto exchanges = s.answer(c.bytes);
        std::vector<int> statuses;
        for (const auto& e : exchanges) {
            statuses.push_back(statusAndBody(e.answer).first);
            EXPECT_TRUE(hasHeader(e.answer, "Cross-Origin-Resource-Policy: same-origin")) << e.answer.substr(0, 400);
            // A client that asked to continue must get the refusal itself, not an invitation to
            // send the body.
            EXPECT_EQ(e.answer.find("100 Continue"), std::string::npos);
            const auto [status, body] = statusAndBody(e.answer);
            EXPECT_TRUE(hasHeader(e.answer, "Content-Length: " + std::to_string(body.size()))) << e.answer.substr(0, 600);
        }
        EXPECT_EQ(statuses, c.statuses);
        // No case expects zero statuses, so the comparison above has already failed here; this
        // only keeps exchanges[0] from being read.
        if (exchanges.empty()) continue;
        const auto [status, body] = statusAndBody(exchanges[0].answer);
        if (status < 400) continue;
        // With exceptions off, a body that is not JSON gives a discarded value, which the
        // assertion below reports together with the text.
        const json error = json::parse(body, nullptr, false);
        ASSERT_TRUE(error.is_object()) << body;
        EXPECT_EQ(error.value("status", 0), status);
        // The default "?" makes an absent field fail even where the expected one is empty: the
        // error must carry the field every time.
        EXPECT_EQ(error.value("field", "?"), c.field) << body;
        // A case that names no error text passes here with any message, since an empty string is
        // found at position 0.
        EXPECT_NE(error.value("error", "").find(c.error), std::string::npos) << body;
        if (c.statuses.size() == 1) EXPECT_TRUE(hasHeader(exchanges[0].answer, "Connection: close")) << exchanges[0].answer;
    }
    // The steps are the chunked body within the limit and the POST from the bench's own page.
    // Refused requests carrying the same step body, such as those with two lengths or from another
    // site, would raise the tick if they were run.
    EXPECT_EQ(s.get("/api/state")["tick"], 2) << "the two steps taken, no other";
}

// A client connection to the server.
class Connection {
public:
    // Failure is not thrown but kept for connected(), which callers check first. The object owns
    // its descriptor and closes it when destroyed, so it is held in place or through a pointer,
    // not copied.
    explicit Connection(int port) : sock_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = sock_ >= 0 && ::connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() {
        if (sock_ >= 0) ::close(sock_);
    }
    bool connected() const { return connected_; }
    // True only if all the bytes were taken. The server may close while a client is still sending;
    // MSG_NOSIGNAL turns that into a failed call instead of a SIGPIPE that would end the test
    // process.
    bool send(std::string_view bytes) { return ::send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // What comes back until the server closes the connection or `wait` has passed.
    std::string receive(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        std::string received;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            // Each read waits at most 50 ms, so the loop gets back to its own time limit even when
            // nothing arrives.
            const timeval step{.tv_sec = 0, .tv_usec = 50000};
            ::setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);
            const ssize_t n = ::recv(sock_, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection. A negative result, as when the 50 ms
            // run out, just leads to another try.
            if (n == 0) break;
            if (n > 0) received.append(buffer, static_cast<size_t>(n));
        }
        return received;
    }

private:
    int sock_;
    bool connected_ = false;
};

// A request sent a byte at a time, in time at every byte but too slowly as a whole, is answered
// 408 when its deadline passes, wherever it has got to, and its connection closed.
TEST(ServerLimits, ARequestNotWholeByItsDeadlineIsAnswered408) {
    // The "within 1 s" in the expected message and the 2.5 s bound below follow from this value
    // and change with it.
    constexpr auto kDeadline = 1000ms;
    Served s(builtInSetup(true), kDeadline);
    const std::string head = "POST /api/flight HTTP/1.1\r\n" + s.host() + "Content-Type: application/json\r\n";
    const std::string body = R"({"do": "step"})";
    struct Case {
        const char* what;
        std::string sentAtOnce, sentSlowly;
    };
    // At 100 ms a byte each slow part must outlast the deadline. The request line's 27 bytes take
    // 2.7 s; the body's 14 take 1.4 s, the tightest of the four, and ten bytes or fewer would
    // arrive in time.
    const std::vector<Case> cases = {
        {"its request line", "", "POST /api/flight HTTP/1.1\r\n"},
        {"its headers", "POST /api/flight HTTP/1.1\r\n", s.host() + "Content-Type: application/json\r\nX-Padding: " + std::string(60, 'x') + "\r\n"},
        {"its body", head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n", body},
        {"its chunks", head + "Transfer-Encoding: chunked\r\n\r\n", chunked(body, 1)},
    };
    std::vector<std::thread> clients;
    // Sized before the threads start, so each client writes only its own element and no lock is
    // needed; the results are read after the joins.
    std::vector<std::string> answers(cases.size());
    std::vector<double> answeredAfterS(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        clients.emplace_back([&, i] {
            Connection c(s.port());
            if (!c.connected()) return;
            const auto start = std::chrono::steady_clock::now();
            c.send(cases[i].sentAtOnce);
            for (char byte : cases[i].sentSlowly) {
                if (!c.send(std::string_view(&byte, 1))) break;
                std::this_thread::sleep_for(100ms);
                // Ends the sending at about 1.5 s even if the server still accepts bytes.
                if (std::chrono::steady_clock::now() - start > kDeadline + 500ms) break;
            }
            answers[i] = c.receive(3s);
            answeredAfterS[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    for (std::thread& t : clients) t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto [status, text] = statusAndBody(answers[i]);
        EXPECT_EQ(status, 408) << answers[i];
        const json error = json::parse(text, nullptr, false);
        EXPECT_EQ(error.value("error", ""), "the request did not arrive whole within 1 s") << text;
        EXPECT_TRUE(hasHeader(answers[i], "Connection: close")) << answers[i];
        // Also proves the close: on a connection left open, receive would wait out its full 3 s
        // and overshoot this bound.
        EXPECT_LT(answeredAfterS[i], 2.5) << "answered, and the connection closed, soon after the deadline";
    }
    // The body and chunk cases carry a step, which must not be run from a request that was cut
    // off.
    EXPECT_EQ(s.get("/api/state")["tick"], 0);
}

// Forty connections sending a byte now and then do not keep others from being answered at once.
TEST(ServerLimits, SlowClientsDoNotLockOutTheOthers) {
    Served s(builtInSetup(true));
    constexpr int kSlowClients = 40;
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<Connection>(s.port()));
        ASSERT_TRUE(slow.back()->connected());
        // Asserted before the trickle thread exists: leaving the test while that thread is still
        // joinable would terminate the process. The checks made while it runs are therefore
        // EXPECTs.
        ASSERT_TRUE(slow.back()->send("GET /api/state HTTP/1.1\r\n"));
    }
    std::atomic<bool> sending{true};
    std::thread trickle([&] {
        while (sending) {
            // The bytes lengthen one header line that never ends, so these requests stay
            // incomplete. A failed send is ignored, as the server may have dropped that
            // connection.
            for (auto& c : slow) c->send("X");
            std::this_thread::sleep_for(300ms);
        }
    });
    std::this_thread::sleep_for(500ms);  // every slow connection taken up by the server
    for (int i = 0; i < 3; ++i) {
        auto c = s.client();
        c.set_read_timeout(3s);
        c.set_connection_timeout(3s);
        const auto start = std::chrono::steady_clock::now();
        auto res = c.Get("/api/state");
        const double tookS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(res && res->status == 200) << "request " << i << " not answered in 3 s";
        EXPECT_LT(tookS, 1.0);
    }
    // Must come before the join, which would otherwise wait for ever.
    sending = false;
    trickle.join();
}

}  // namespace
}  // namespace web_tests
