// The pipe between the bench and a gauge host process, a program of ours that hosts the modules
// of one kind: gauge_host.exe the .gau modules under Wine, gauge_host (of the linux32 build) the
// .so modules. The child's standard input carries requests, its standard output replies. Both
// builds share this file, and both gauge hosts the one program (bench/gauge_host/main.cpp).
//
// Every message is a little-endian 32-bit length of what follows, a one-byte type and the
// payload. Numbers are little-endian (doubles and floats as their IEEE bits), texts and byte runs
// a 32-bit length and the bytes. The child speaks first: kGreeting and its protocol version; a
// bench that finds another version stops with a message naming both.
//
// Each record that crosses the pipe is described once, by its field list below (fields(io, x)):
// the writer and the reader both walk it.
//
// Requests and their replies (a request that runs module code is answered with the effects of
// that code: key events, the lookup count, new problems; or with a Fault, after which the child
// is gone):
//   State   token values, named blocks and failures changed since the last State; no reply
//   Load    path                       -> Loaded (module number, version word, gauges) | Error
//   Place   module, gauge name         -> Placed (gauge number) + effects | Error | Fault
//   Pass    gauge numbers              -> Passed (one frame per gauge) + effects | Fault
//           (a frame as a change of the last one sent for that gauge: its elements that changed)
//   Click   gauge, x, y, event bits    -> Clicked (area, result) + effects | Fault
//   BitmapIds module                   -> BitmapIds (ids)
//   Bitmap  module, id                 -> Bitmap (the resource's bytes, empty when none)
//   Quit                               -> Bye (after the kill and deinit routines) | Fault
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame.h"
#include "gauge_info.h"
#include "panel_host.h"
#include "variable_store.h"

namespace bench::gauge_host {

constexpr uint32_t kProtocolVersion = 2;
constexpr char kGreeting[4] = {'G', 'H', 'S', 'T'};
constexpr uint32_t kMaxMessageBytes = 64u << 20;

// A gauge host may also take its messages through shared memory (the Linux one --shared-memory FD,
// the Windows one --shared-memory-file PATH, a file in /dev/shm that Wine maps as it is), so
// that an exchange at every tick costs no system call: the same messages, byte for byte, placed in
// one channel each way; each side looks for the other's a moment, then sleeps on the pipe. What
// does not fit a channel, and every Fault, goes over the pipe; the pipe stays the one sign that
// the child has gone.
constexpr size_t kChannelBytes = 1u << 20;
constexpr size_t kCacheLineBytes = 64;
struct SharedChannel {
    // The words the reader watches, on a cache line of their own: the writer's bytes do not
    // take it from the watching core.
    alignas(kCacheLineBytes) std::atomic<uint32_t> sequence;  // one more for each batch of messages placed
    std::atomic<uint32_t> sleeping;  // the reader sleeps on `sequence` and is to be woken
    uint32_t bytes;
    alignas(kCacheLineBytes) uint8_t data[kChannelBytes];
};
struct SharedRegion {
    SharedChannel toChild;
    SharedChannel toBench;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the channels are shared between processes");

static_assert(sizeof(SharedRegion) == 2 * (kCacheLineBytes + kChannelBytes), "both builds lay the channels out alike");

// Places a batch of `size` bytes (one or more messages) and wakes a reader that sleeps (on Linux;
// the Windows gauge host's bench wakes within its sleep's time).
void postBatch(SharedChannel& channel, uint32_t& sent, const uint8_t* data, size_t size);
// Whether a batch newer than `seen` is there, looking for it `spinUs` microseconds and then
// sleeping at most `sleepMs` milliseconds; `seen` becomes its sequence.
bool awaitBatch(SharedChannel& channel, uint32_t& seen, unsigned spinUs, int sleepMs);

// Whether this process may run on one processor only (taskset, a container's share). Its gauge
// host process inherits that: while one end spins the other cannot run, so neither looks for the
// other's message before it sleeps (awaitBatch spins for none of its `spinUs`). Always false in
// the Windows gauge host, whose sleep no message cuts short.
bool oneProcessor();

enum class Request : uint8_t { State = 1, Load, Place, Pass, Click, BitmapIds, Bitmap, Quit };
enum class Reply : uint8_t { Hello = 100, Loaded, Placed, Passed, Clicked, BitmapIds, Bitmap, Bye, Error, Fault };

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named block as sent: its bytes with each text pointer's text beside it.
struct BlockCopy {
    std::string name;
    bool registered = false;
    std::vector<uint8_t> bytes;
    struct Text {
        uint32_t offset = 0;
        bool null = false;
        std::string text;
        bool operator==(const Text&) const = default;
    };
    std::vector<Text> texts;
};

struct StateUpdate {
    std::vector<std::pair<int32_t, VariableStore::Slot>> tokens;
    std::vector<BlockCopy> blocks;
    std::optional<std::vector<int32_t>> failures;  // the whole set, when it changed
    bool empty() const { return tokens.empty() && blocks.empty() && !failures; }
};

// What module code did during one request.
struct Effects {
    std::vector<KeyEvent> keyEvents;
    uint64_t lookupCount = 0;              // the child's total so far
    std::vector<std::string> problems;     // new since the last reply
};

// A call into a module that crashed, did not return or let an exception out (a ModuleCall in
// words, and what befell it); the child is gone after it.
struct Fault {
    std::string what;        // "crashed: it touched memory it may not (SIGSEGV at 0x10)"
    int32_t module = -1;     // module number, -1 when no module code ran
    std::string gauge;
    int32_t element = -1;
    int32_t area = -1;
    std::string routine;
    std::string service;
};

// ---- the field lists ----------------------------------------------------------------------------
// io(x, ...) writes (a Writer) or reads (a Reader) each field in turn; a vector goes as a count and
// its items, a record as its own field list.

template <class Io, class T> void fields(Io& io, T& e) requires std::is_same_v<std::remove_const_t<T>, ElementFrame> {
    io(e.index, e.kind, e.bitmapId, e.x, e.y, e.offsetX, e.offsetY, e.imageFlags, e.hidden, e.failed, e.drawn,
       e.textOverrun, e.lookups, e.angleDeg, e.valueX, e.valueY, e.valueRotation, e.scaleX, e.scaleY, e.scaleRotation,
       e.textureScaleX, e.textureScaleY, e.iconValue, e.imageCount, e.imageIndex, e.text, e.stringValue, e.boxWidth,
       e.boxHeight, e.maxChars, e.textColor, e.backgroundColor, e.highlightColor, e.fontFace, e.fontWeight, e.charset,
       e.drawTextFlags, e.failureKeys);
}
template <class Io, class T> void fields(Io& io, T& f) requires std::is_same_v<std::remove_const_t<T>, Frame> {
    io(f.gauge, f.elements);
}
template <class Io, class T> void fields(Io& io, T& a) requires std::is_same_v<std::remove_const_t<T>, MouseArea> {
    io(a.kind, a.x, a.y, a.width, a.height, a.cursor, a.helpId, a.mask, a.eventId, a.handler);
}
template <class Io, class T> void fields(Io& io, T& g) requires std::is_same_v<std::remove_const_t<T>, GaugeInfo> {
    io(g.name, g.headerVersion, g.sizeXMm, g.sizeYMm, g.hasMouseAreas, g.hasCallback, g.rootBitmapId, g.areas);
}
template <class Io, class T> void fields(Io& io, T& e) requires std::is_same_v<std::remove_const_t<T>, KeyEvent> {
    io(e.id, e.value);
}
template <class Io, class T> void fields(Io& io, T& e) requires std::is_same_v<std::remove_const_t<T>, Effects> {
    io(e.keyEvents, e.lookupCount, e.problems);
}
template <class Io, class T> void fields(Io& io, T& f) requires std::is_same_v<std::remove_const_t<T>, Fault> {
    io(f.what, f.module, f.gauge, f.element, f.area, f.routine, f.service);
}
// A token's value: its kind, then the field of that kind.
template <class Io, class T> void fields(Io& io, T& s) requires std::is_same_v<std::remove_const_t<T>, VariableStore::Slot> {
    io(s.kind);
    switch (s.kind) {
        case ValueKind::Float: io(s.number); break;
        case ValueKind::Enumeration:
        case ValueKind::Flags: io(s.word); break;
        case ValueKind::Text: io(s.nullText, s.text); break;
    }
}
template <class Io, class T> void fields(Io& io, T& t) requires std::is_same_v<std::remove_const_t<T>, BlockCopy::Text> {
    io(t.offset, t.null, t.text);
}
// A block's bytes and texts only while it is registered.
template <class Io, class T> void fields(Io& io, T& b) requires std::is_same_v<std::remove_const_t<T>, BlockCopy> {
    io(b.name, b.registered);
    if (b.registered) io(b.bytes, b.texts);
}
template <class Io, class T> void fields(Io& io, T& s) requires std::is_same_v<std::remove_const_t<T>, StateUpdate> {
    io(s.tokens, s.blocks, s.failures);
}

// Builds one message.
class Writer {
public:
    explicit Writer(uint8_t type);
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u32(uint32_t v) { append(&v, sizeof v); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v) { append(&v, sizeof v); }
    void f64(double v) { append(&v, sizeof v); }  // the IEEE bits, as both ends hold them
    void f32(float v) { append(&v, sizeof v); }
    void text(const std::string& v) { run(v.data(), v.size()); }
    void run(const void* data, size_t size) {
        u32(static_cast<uint32_t>(size));
        append(data, size);
    }

    // Fields in turn, by their types (a record by its field list).
    template <class... T>
    void operator()(const T&... values) {
        (put(values), ...);
    }
    // The finished message, length field filled in.
    const std::vector<uint8_t>& message();

private:
    void append(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void put(uint8_t v) { u8(v); }
    void put(bool v) { u8(v ? 1 : 0); }
    void put(int32_t v) { i32(v); }
    void put(uint32_t v) { u32(v); }
    void put(uint64_t v) { u64(v); }
    void put(double v) { f64(v); }
    void put(float v) { f32(v); }
    void put(const std::string& v) { text(v); }
    void put(ValueKind v) { u8(static_cast<uint8_t>(v)); }
    void put(const std::vector<uint8_t>& v) { run(v.data(), v.size()); }  // as a byte run: the same bytes as a list
    template <class A, class B>
    void put(const std::pair<A, B>& p) {
        put(p.first);
        put(p.second);
    }
    template <class T>
    void put(const std::optional<T>& v) {  // a byte saying whether the value follows
        u8(v ? 1 : 0);
        if (v) put(*v);
    }
    template <class T>
    void put(const std::vector<T>& items) {
        u32(static_cast<uint32_t>(items.size()));
        for (const T& item : items) put(item);
    }
    template <class T>
    void put(const T& record) requires std::is_class_v<T> {
        fields(*this, record);
    }
    std::vector<uint8_t> bytes_;
};

// Reads one message's payload; every read past the end throws ProtocolError.
class Reader {
public:
    Reader(uint8_t type, std::vector<uint8_t> payload) : type_(type), payload_(std::move(payload)) {}
    uint8_t type() const { return type_; }
    uint8_t u8() { return *take(1); }
    uint32_t u32() { return read<uint32_t>(); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64() { return read<uint64_t>(); }
    double f64() { return read<double>(); }
    float f32() { return read<float>(); }
    std::string text();
    std::vector<uint8_t> run();
    bool atEnd() const { return at_ == payload_.size(); }

    // Fields in turn, by their types (a record by its field list); a text or list keeps its storage.
    template <class... T>
    void operator()(T&... values) {
        (get(values), ...);
    }
    // A count of items to follow, refused when the message could not hold them.
    uint32_t count(const char* what);
    void expectEnd() const;

private:
    void get(uint8_t& v) { v = u8(); }
    void get(bool& v) { v = u8() != 0; }
    void get(int32_t& v) { v = i32(); }
    void get(uint32_t& v) { v = u32(); }
    void get(uint64_t& v) { v = u64(); }
    void get(double& v) { v = f64(); }
    void get(float& v) { v = f32(); }
    void get(std::string& v);
    void get(ValueKind& v);
    void get(std::vector<uint8_t>& v) { v = run(); }
    template <class A, class B>
    void get(std::pair<A, B>& p) {
        get(p.first);
        get(p.second);
    }
    template <class T>
    void get(std::optional<T>& v) {
        if (u8() == 0) {
            v.reset();
            return;
        }
        get(v.emplace());
    }
    template <class T>
    void get(std::vector<T>& items) {
        items.resize(count("items"));
        for (T& item : items) get(item);
    }
    template <class T>
    void get(T& record) requires std::is_class_v<T> {
        fields(*this, record);
    }
    const uint8_t* take(size_t n) {
        if (n > payload_.size() - at_) endsEarly();
        const uint8_t* p = payload_.data() + at_;
        at_ += n;
        return p;
    }
    template <class T>
    T read() {
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    [[noreturn]] void endsEarly() const;
    uint8_t type_;
    std::vector<uint8_t> payload_;
    size_t at_ = 0;
};

void writeState(Writer& w, const StateUpdate& state);
StateUpdate readState(Reader& r);
// A frame as the change from `sent`, the last one sent for its gauge (empty at first), which
// becomes `frame`; the reader applies it to its copy of that last frame.
void writeFrameChange(Writer& w, const Frame& frame, Frame& sent);
void readFrameChange(Reader& r, Frame& frame);

}  // namespace bench::gauge_host
