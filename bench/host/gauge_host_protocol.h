// The pipe between the bench and the gauge host process (a Windows program of ours that hosts
// .gau modules under Wine): the child's standard input carries requests, its standard output
// replies. Both builds share this file.
//
// Every message is a little-endian 32-bit length of what follows, a one-byte type and the
// payload. Numbers are little-endian (doubles and floats as their IEEE bits), texts and byte runs
// a 32-bit length and the bytes. The child speaks first: kGreeting and its protocol version; a
// bench that finds another version stops with a message naming both.
//
// Requests and their replies (a request that runs module code is answered with the effects of
// that code: key events, the lookup count, new problems; or with a Fault, after which the child
// is gone):
//   State   token values, named blocks and failures changed since the last State; no reply
//   Load    path                       -> Loaded (module number, version word, gauges) | Error
//   Place   module, gauge name         -> Placed (gauge number) + effects | Error | Fault
//   Pass    gauge numbers              -> Passed (one frame per gauge) + effects | Fault
//   Click   gauge, x, y, event bits    -> Clicked (area, result) + effects | Fault
//   BitmapIds module                   -> BitmapIds (ids)
//   Bitmap  module, id                 -> Bitmap (the resource's bytes, empty when none)
//   Quit                               -> Bye (after the kill and deinit routines) | Fault
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame.h"
#include "gauge_info.h"
#include "panel_host.h"
#include "variable_store.h"

namespace bench::gauge_host {

constexpr uint32_t kProtocolVersion = 1;
constexpr char kGreeting[4] = {'G', 'H', 'S', 'T'};
constexpr uint32_t kMaxMessageBytes = 64u << 20;

enum class Request : uint8_t { State = 1, Load, Place, Pass, Click, BitmapIds, Bitmap, Quit };
enum class Reply : uint8_t { Hello = 100, Loaded, Placed, Passed, Clicked, BitmapIds, Bitmap, Bye, Error, Fault };

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds one message.
class Writer {
public:
    explicit Writer(uint8_t type);
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v);
    void f64(double v);
    void f32(float v);
    void text(const std::string& v);
    void run(const void* data, size_t size);
    // The finished message, length field filled in.
    const std::vector<uint8_t>& message();

private:
    std::vector<uint8_t> bytes_;
};

// Reads one message's payload; every read past the end throws ProtocolError.
class Reader {
public:
    Reader(uint8_t type, std::vector<uint8_t> payload) : type_(type), payload_(std::move(payload)) {}
    uint8_t type() const { return type_; }
    uint8_t u8();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64();
    double f64();
    float f32();
    std::string text();
    std::vector<uint8_t> run();
    bool atEnd() const { return at_ == payload_.size(); }
    void expectEnd() const;

private:
    const uint8_t* take(size_t n);
    uint8_t type_;
    std::vector<uint8_t> payload_;
    size_t at_ = 0;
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

// A call into a module that crashed or did not return; the child is gone after it.
struct Fault {
    std::string what;        // "crashed: exception 0xC0000005 (access violation) at ..."
    int32_t module = -1;     // module number, -1 when no module code ran
    std::string gauge;
    int32_t element = -1;
    int32_t area = -1;
    std::string routine;
    std::string service;
};

void writeState(Writer& w, const StateUpdate& state);
StateUpdate readState(Reader& r);
void writeGaugeInfo(Writer& w, const GaugeInfo& info);
GaugeInfo readGaugeInfo(Reader& r);
void writeFrame(Writer& w, const Frame& frame);
void readFrame(Reader& r, Frame& frame);  // reuses the frame's storage
void writeEffects(Writer& w, const Effects& effects);
Effects readEffects(Reader& r);
void writeFault(Writer& w, const Fault& fault);
Fault readFault(Reader& r);

}  // namespace bench::gauge_host
