/*
 * Flattens the messages between the bench and its child process into length-prefixed bytes and
 * parses them again at the other end. A Writer is filled field by field and closed by message(); a
 * Reader moves a cursor through one payload, and its reads all go through take(), which checks the
 * bounds. The bytes carry no field names, so each write function and its read function must agree
 * on the order and width of their fields, in both builds. Counts are capped before they size a
 * container.
 */
#include "gauge_host_protocol.h"

#include <bit>
#include <cstring>

namespace bench::gauge_host {

namespace {

// The length field counts the type byte and the payload but not its own four bytes.
constexpr size_t kLengthBytes = 4;
// 1,048,576 exactly is still accepted. Without a cap a garbled count such as 0xFFFFFFFF would make
// a container ask for gigabytes before the first missing element was noticed.
constexpr uint32_t kMaxCount = 1u << 20;  // elements, tokens, areas, ... in one message

// Reads an element count and refuses one above the cap; `what` is the plural noun for the message.
// A count that is wrong but below the cap is caught later, when take() runs out of payload.
uint32_t count(Reader& r, const char* what) {
    const uint32_t n = r.u32();
    if (n > kMaxCount) throw ProtocolError(std::string("a message claims ") + std::to_string(n) + " " + what);
    return n;
}

}  // namespace

// Numbers go over the pipe as both ends hold them in memory: little-endian, i386 on both sides.
static_assert(std::endian::native == std::endian::little, "the protocol's numbers are little-endian");

// The length is unknown until the last field is written, so its four bytes are held open here and
// message() fills them in. The type byte lands at offset 4.
Writer::Writer(uint8_t type) {
    bytes_.reserve(256);
    bytes_.resize(kLengthBytes);
    bytes_.push_back(type);
}

// Fields are packed without padding: the first one after the type byte sits at offset 5. The value
// is therefore copied as bytes and not stored through an integer pointer.
void Writer::u32(uint32_t v) {
    const size_t at = bytes_.size();
    bytes_.resize(at + sizeof v);
    std::memcpy(bytes_.data() + at, &v, sizeof v);
}

void Writer::u64(uint64_t v) {
    const size_t at = bytes_.size();
    bytes_.resize(at + sizeof v);
    std::memcpy(bytes_.data() + at, &v, sizeof v);
}

// The bit pattern is sent, so negative zero, infinities and NaNs arrive exactly as they were.
void Writer::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

void Writer::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void Writer::text(const std::string& v) { run(v.data(), v.size()); }

// An empty run is just its zero length; the copy is skipped because an empty vector may give a
// null pointer. The size must fit in 32 bits.
void Writer::run(const void* data, size_t size) {
    u32(static_cast<uint32_t>(size));
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    if (size) std::memcpy(bytes_.data() + at, data, size);
}

// Recomputes the length on each call, so more fields may be added and the message taken again. A
// type byte and one u32 make a buffer of 9 bytes with a length of 5. The reference is to the
// Writer's own buffer and lasts no longer than it.
const std::vector<uint8_t>& Writer::message() {
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - kLengthBytes);
    std::memcpy(bytes_.data(), &length, sizeof length);
    return bytes_;
}

// Hands out the next n bytes and moves the cursor past them; on a throw the cursor stays put. The
// pointer goes into the payload and must not outlive the Reader.
const uint8_t* Reader::take(size_t n) {
    // Compared with what is left, not as at_ + n: with a 32-bit size_t that sum could wrap for a
    // length near 4 GiB and pass. The cursor never goes beyond the end, so the subtraction cannot
    // wrap.
    if (n > payload_.size() - at_)
        throw ProtocolError("message " + std::to_string(type_) + " ends early (" + std::to_string(payload_.size()) + " bytes)");
    const uint8_t* p = payload_.data() + at_;
    at_ += n;
    return p;
}

uint8_t Reader::u8() { return *take(1); }

uint32_t Reader::u32() {
    uint32_t v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

uint64_t Reader::u64() {
    uint64_t v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

double Reader::f64() {
    const uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float Reader::f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// take() vets the length before the string is built, so a false length throws without a large
// allocation. The text may hold NUL bytes, as its length comes from the message.
std::string Reader::text() {
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::vector<uint8_t> Reader::run() {
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    return std::vector<uint8_t>(p, p + n);
}

// Catches the two ends disagreeing in the other direction: a payload with more fields than its
// reader consumed.
void Reader::expectEnd() const {
    if (!atEnd())
        throw ProtocolError("message " + std::to_string(type_) + " has " + std::to_string(payload_.size() - at_) +
                            " bytes more than expected");
}

// ---- state -----------------------------------------------------------------------------------

void writeState(Writer& w, const StateUpdate& state) {
    w.u32(static_cast<uint32_t>(state.tokens.size()));
    for (const auto& [token, slot] : state.tokens) {
        w.i32(token);
        w.u8(static_cast<uint8_t>(slot.kind));
        // Just the member that belongs to the kind is sent; the slot's other members keep their
        // defaults on the receiving side.
        switch (slot.kind) {
            case ValueKind::Float: w.f64(slot.number); break;
            case ValueKind::Enumeration:
            case ValueKind::Flags: w.u32(slot.word); break;
            case ValueKind::Text:
                // The flag keeps a null text apart from an empty one. The text follows in both
                // cases, so the reader needs no branch.
                w.u8(slot.nullText ? 1 : 0);
                w.text(slot.text);
                break;
        }
    }
    w.u32(static_cast<uint32_t>(state.blocks.size()));
    for (const BlockCopy& b : state.blocks) {
        w.text(b.name);
        w.u8(b.registered ? 1 : 0);
        // An unregistered block ends after its flag, and readState() stops at the same place.
        if (!b.registered) continue;
        // Text pointers inside these bytes are addresses of the sending process, which is why each
        // text follows with the offset of its pointer.
        w.run(b.bytes.data(), b.bytes.size());
        w.u32(static_cast<uint32_t>(b.texts.size()));
        for (const BlockCopy::Text& t : b.texts) {
            w.u32(t.offset);
            w.u8(t.null ? 1 : 0);
            w.text(t.text);
        }
    }
    // The byte separates "unchanged" from "now empty": no value writes a single 0, an empty set
    // writes 1 and a count of 0.
    w.u8(state.failures ? 1 : 0);
    if (state.failures) {
        w.u32(static_cast<uint32_t>(state.failures->size()));
        for (int32_t key : *state.failures) w.i32(key);
    }
}

StateUpdate readState(Reader& r) {
    StateUpdate state;
    const uint32_t tokens = count(r, "tokens");
    state.tokens.reserve(tokens);
    for (uint32_t i = 0; i < tokens; ++i) {
        const int32_t token = r.i32();
        VariableStore::Slot slot;
        const uint8_t kind = r.u8();
        // Tested before the cast because the kind decides how many bytes follow; with an unknown
        // one the cursor would stop in the wrong place and the rest would be misread. The test
        // takes Text as the largest enumerator.
        if (kind > static_cast<uint8_t>(ValueKind::Text)) throw ProtocolError("token " + std::to_string(token) + " has an unknown kind");
        slot.kind = static_cast<ValueKind>(kind);
        switch (slot.kind) {
            case ValueKind::Float: slot.number = r.f64(); break;
            case ValueKind::Enumeration:
            case ValueKind::Flags: slot.word = r.u32(); break;
            case ValueKind::Text:
                slot.nullText = r.u8() != 0;
                slot.text = r.text();
                break;
        }
        state.tokens.emplace_back(token, std::move(slot));
    }
    const uint32_t blocks = count(r, "blocks");
    for (uint32_t i = 0; i < blocks; ++i) {
        BlockCopy b;
        b.name = r.text();
        b.registered = r.u8() != 0;
        if (b.registered) {
            b.bytes = r.run();
            const uint32_t texts = count(r, "texts");
            for (uint32_t t = 0; t < texts; ++t) {
                BlockCopy::Text text;
                text.offset = r.u32();
                text.null = r.u8() != 0;
                text.text = r.text();
                // The four bytes of an i386 pointer must lie inside the block: with 16 bytes, 12
                // is the last offset accepted. The sum is 64-bit because 0xFFFFFFFE + 4 would wrap
                // to 2 in 32 bits and pass.
                if (static_cast<uint64_t>(text.offset) + 4 > b.bytes.size())
                    throw ProtocolError("block '" + b.name + "': a text pointer at " + std::to_string(text.offset) +
                                        " lies outside its " + std::to_string(b.bytes.size()) + " bytes");
                b.texts.push_back(std::move(text));
            }
        }
        state.blocks.push_back(std::move(b));
    }
    if (r.u8() != 0) {
        const uint32_t n = count(r, "failures");
        std::vector<int32_t> keys(n);
        for (int32_t& key : keys) key = r.i32();
        state.failures = std::move(keys);
    }
    return state;
}

// ---- declarations -----------------------------------------------------------------------------

void writeGaugeInfo(Writer& w, const GaugeInfo& g) {
    w.text(g.name);
    w.u32(g.headerVersion);
    w.u32(g.sizeXMm);
    w.u32(g.sizeYMm);
    w.u8(g.hasMouseAreas ? 1 : 0);
    w.u8(g.hasCallback ? 1 : 0);
    w.i32(g.rootBitmapId);
    w.u32(static_cast<uint32_t>(g.areas.size()));
    for (const MouseArea& a : g.areas) {
        w.i32(a.kind);
        w.i32(a.x);
        w.i32(a.y);
        w.i32(a.width);
        w.i32(a.height);
        w.i32(a.cursor);
        w.i32(a.helpId);
        w.u32(a.mask);
        w.i32(a.eventId);
        // Whether the area has a handler is all that crosses the pipe.
        w.u8(a.handler ? 1 : 0);
    }
}

GaugeInfo readGaugeInfo(Reader& r) {
    GaugeInfo g;
    g.name = r.text();
    g.headerVersion = r.u32();
    g.sizeXMm = r.u32();
    g.sizeYMm = r.u32();
    g.hasMouseAreas = r.u8() != 0;
    g.hasCallback = r.u8() != 0;
    g.rootBitmapId = r.i32();
    const uint32_t areas = count(r, "mouse areas");
    for (uint32_t i = 0; i < areas; ++i) {
        MouseArea a;
        a.kind = r.i32();
        a.x = r.i32();
        a.y = r.i32();
        a.width = r.i32();
        a.height = r.i32();
        a.cursor = r.i32();
        a.helpId = r.i32();
        a.mask = r.u32();
        a.eventId = r.i32();
        a.handler = r.u8() != 0;
        g.areas.push_back(a);
    }
    return g;
}

// ---- frames -----------------------------------------------------------------------------------

void writeFrame(Writer& w, const Frame& frame) {
    w.text(frame.gauge);
    w.u32(static_cast<uint32_t>(frame.elements.size()));
    for (const ElementFrame& e : frame.elements) {
        w.i32(e.index);
        w.i32(e.kind);
        w.i32(e.bitmapId);
        w.i32(e.x);
        w.i32(e.y);
        w.i32(e.offsetX);
        w.i32(e.offsetY);
        w.u32(e.imageFlags);
        // Four flags share a byte: a hidden element whose text overran gives 1 | 8 = 9.
        // readFrame() tests the same bits.
        w.u8(static_cast<uint8_t>((e.hidden ? 1 : 0) | (e.failed ? 2 : 0) | (e.drawn ? 4 : 0) | (e.textOverrun ? 8 : 0)));
        w.i32(e.lookups);
        w.f64(e.angleDeg);
        w.f64(e.valueX);
        w.f64(e.valueY);
        w.f64(e.valueRotation);
        w.f64(e.scaleX);
        w.f64(e.scaleY);
        w.f64(e.scaleRotation);
        w.f32(e.textureScaleX);
        w.f32(e.textureScaleY);
        w.f64(e.iconValue);
        w.i32(e.imageCount);
        w.i32(e.imageIndex);
        w.text(e.text);
        w.f64(e.stringValue);
        w.i32(e.boxWidth);
        w.i32(e.boxHeight);
        w.i32(e.maxChars);
        w.u32(e.textColor);
        w.u32(e.backgroundColor);
        w.u32(e.highlightColor);
        w.text(e.fontFace);
        w.i32(e.fontWeight);
        w.i32(e.charset);
        w.u32(e.drawTextFlags);
        w.u32(static_cast<uint32_t>(e.failureKeys.size()));
        for (int32_t key : e.failureKeys) w.i32(key);
    }
}

// Fills the caller's frame in place, so its elements, strings and key lists can keep their memory
// from one pass to the next. An element field that writeFrame() does not send would keep its value
// from the earlier frame. If a read throws, the frame is left part new and part old.
void readFrame(Reader& r, Frame& frame) {
    frame.gauge = r.text();
    const uint32_t n = count(r, "elements");
    frame.elements.resize(n);
    for (ElementFrame& e : frame.elements) {
        e.index = r.i32();
        e.kind = r.i32();
        e.bitmapId = r.i32();
        e.x = r.i32();
        e.y = r.i32();
        e.offsetX = r.i32();
        e.offsetY = r.i32();
        e.imageFlags = r.u32();
        const uint8_t bits = r.u8();
        e.hidden = (bits & 1) != 0;
        e.failed = (bits & 2) != 0;
        e.drawn = (bits & 4) != 0;
        e.textOverrun = (bits & 8) != 0;
        e.lookups = r.i32();
        e.angleDeg = r.f64();
        e.valueX = r.f64();
        e.valueY = r.f64();
        e.valueRotation = r.f64();
        e.scaleX = r.f64();
        e.scaleY = r.f64();
        e.scaleRotation = r.f64();
        e.textureScaleX = r.f32();
        e.textureScaleY = r.f32();
        e.iconValue = r.f64();
        e.imageCount = r.i32();
        e.imageIndex = r.i32();
        e.text = r.text();
        e.stringValue = r.f64();
        e.boxWidth = r.i32();
        e.boxHeight = r.i32();
        e.maxChars = r.i32();
        e.textColor = r.u32();
        e.backgroundColor = r.u32();
        e.highlightColor = r.u32();
        e.fontFace = r.text();
        e.fontWeight = r.i32();
        e.charset = r.i32();
        e.drawTextFlags = r.u32();
        const uint32_t keys = count(r, "failure keys");
        e.failureKeys.resize(keys);
        for (int32_t& key : e.failureKeys) key = r.i32();
    }
}

// ---- effects and faults -----------------------------------------------------------------------

void writeEffects(Writer& w, const Effects& effects) {
    w.u32(static_cast<uint32_t>(effects.keyEvents.size()));
    for (const KeyEvent& e : effects.keyEvents) {
        w.u32(e.id);
        w.u32(e.value);
    }
    // A running total, not the lookups of this request, hence 64 bits.
    w.u64(effects.lookupCount);
    w.u32(static_cast<uint32_t>(effects.problems.size()));
    for (const std::string& p : effects.problems) w.text(p);
}

Effects readEffects(Reader& r) {
    Effects effects;
    const uint32_t events = count(r, "key events");
    effects.keyEvents.resize(events);
    for (KeyEvent& e : effects.keyEvents) {
        e.id = r.u32();
        e.value = r.u32();
    }
    effects.lookupCount = r.u64();
    const uint32_t problems = count(r, "problems");
    for (uint32_t i = 0; i < problems; ++i) effects.problems.push_back(r.text());
    return effects;
}

void writeFault(Writer& w, const Fault& f) {
    w.text(f.what);
    // -1 stands for "none" in the module, element and area numbers; it travels as 0xFFFFFFFF and
    // i32() turns it back into -1.
    w.i32(f.module);
    w.text(f.gauge);
    w.i32(f.element);
    w.i32(f.area);
    w.text(f.routine);
    w.text(f.service);
}

Fault readFault(Reader& r) {
    Fault f;
    f.what = r.text();
    f.module = r.i32();
    f.gauge = r.text();
    f.element = r.i32();
    f.area = r.i32();
    f.routine = r.text();
    f.service = r.text();
    return f;
}

}  // namespace bench::gauge_host
