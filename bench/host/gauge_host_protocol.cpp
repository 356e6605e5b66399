#include "gauge_host_protocol.h"

#include <bit>
#include <chrono>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace bench::gauge_host {

namespace {

constexpr size_t kLengthBytes = 4;
constexpr uint32_t kMaxCount = 1u << 20;  // elements, tokens, areas, ... in one message
constexpr size_t kFirstReserveBytes = 4096;  // most messages fit: a pass's grows once or twice

}  // namespace

// Numbers go over the pipe as both ends hold them in memory: little-endian, i386 on both sides.
static_assert(std::endian::native == std::endian::little, "the protocol's numbers are little-endian");

Writer::Writer(uint8_t type) {
    bytes_.reserve(kFirstReserveBytes);
    bytes_.resize(kLengthBytes);
    bytes_.push_back(type);
}

// Recomputes the length on each call, so more fields may be added and the message taken again. A
// type byte and one u32 make a buffer of 9 bytes with a length of 5. The reference is to the
// Writer's own buffer and lasts no longer than it.
const std::vector<uint8_t>& Writer::message() {
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - kLengthBytes);
    std::memcpy(bytes_.data(), &length, sizeof length);
    return bytes_;
}

void Reader::endsEarly() const {
    throw ProtocolError("message " + std::to_string(type_) + " ends early (" + std::to_string(payload_.size()) + " bytes)");
}

uint32_t Reader::count(const char* what) {
    const uint32_t n = u32();
    // Every item takes a byte at least: a count beyond what is left is a garbled message.
    if (n > kMaxCount || n > payload_.size() - at_)
        throw ProtocolError(std::string("a message claims ") + std::to_string(n) + " " + what);
    return n;
}

void Reader::get(std::string& v) {
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    v.assign(reinterpret_cast<const char*>(p), n);
}

void Reader::get(ValueKind& v) {
    const uint8_t kind = u8();
    if (kind > static_cast<uint8_t>(ValueKind::Text)) throw ProtocolError("a token's value of unknown kind " + std::to_string(kind));
    v = static_cast<ValueKind>(kind);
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

void writeState(Writer& w, const StateUpdate& state) { w(state); }

StateUpdate readState(Reader& r) {
    StateUpdate state;
    r(state);
    // A text pointer is written into the block's copy at its offset: it must lie inside.
    for (const BlockCopy& b : state.blocks) {
        for (const BlockCopy::Text& t : b.texts) {
            if (static_cast<uint64_t>(t.offset) + 4 > b.bytes.size())
                throw ProtocolError("block '" + b.name + "': a text pointer at " + std::to_string(t.offset) +
                                    " lies outside its " + std::to_string(b.bytes.size()) + " bytes");
        }
    }
    return state;
}

// ---- the shared channels ---------------------------------------------------------------------

void postBatch(SharedChannel& channel, uint32_t& sent, const uint8_t* data, size_t size) {
    std::memcpy(channel.data, data, size);
    channel.bytes = static_cast<uint32_t>(size);
    channel.sequence.store(++sent);
    if (!channel.sleeping.load()) return;
    // Between processes: no FUTEX_PRIVATE_FLAG.
#if defined(_WIN32)
    // Under Wine the view is the file's own mapping: the bench sleeps on the same page, woken
    // through the kernel's i386 entry (Windows has no call for it).
    constexpr long kFutexCall = 240, kFutexWake = 1;
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(kFutexCall), "b"(&channel.sequence), "c"(kFutexWake), "d"(1), "S"(0)
                 : "memory");
    (void)result;
#else
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&channel.sequence), FUTEX_WAKE, 1, nullptr, nullptr, 0);
#endif
}

bool oneProcessor() {
#if defined(_WIN32)
    // The Windows gauge host sleeps without a wake-up call (see postBatch): it keeps looking.
    return false;
#else
    static const bool one = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
    }();
    return one;
#endif
}

bool awaitBatch(SharedChannel& channel, uint32_t& seen, unsigned spinUs, int sleepMs) {
    if (oneProcessor()) spinUs = 0;
    const auto newer = [&] {
        const uint32_t sequence = channel.sequence.load(std::memory_order_acquire);
        if (sequence == seen) return false;
        seen = sequence;
        return true;
    };
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(spinUs);
    for (unsigned turn = 0;; ++turn) {
        if (newer()) return true;
        if (turn % 16 == 0 && std::chrono::steady_clock::now() >= spinUntil) break;
        __builtin_ia32_pause();  // the other core's write reaches us sooner, and a sibling thread runs
    }
    if (sleepMs <= 0) return false;
#if defined(_WIN32)
    Sleep(static_cast<DWORD>(sleepMs));
    return newer();
#else
    channel.sleeping.store(1);
    bool found = newer();
    if (!found) {
        const timespec limit{sleepMs / 1000, (sleepMs % 1000) * 1000000L};
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&channel.sequence), FUTEX_WAIT, seen, &limit, nullptr, 0);
        found = newer();
    }
    channel.sleeping.store(0);
    return found;
#endif
}


// ---- frames ------------------------------------------------------------------------------------

// Most elements of a gauge look the same from one pass to the next: a byte says whether one is
// sent again (1, with its field list) or kept as it was (0).
void writeFrameChange(Writer& w, const Frame& frame, Frame& sent) {
    w(frame.gauge);
    w.u32(static_cast<uint32_t>(frame.elements.size()));
    sent.gauge = frame.gauge;
    sent.elements.resize(frame.elements.size());
    for (size_t i = 0; i < frame.elements.size(); ++i) {
        const ElementFrame& e = frame.elements[i];
        if (e == sent.elements[i]) {
            w.u8(0);
            continue;
        }
        w.u8(1);
        w(e);
        sent.elements[i] = e;
    }
}

void readFrameChange(Reader& r, Frame& frame) {
    r(frame.gauge);
    frame.elements.resize(r.count("elements"));
    for (ElementFrame& e : frame.elements) {
        const uint8_t changed = r.u8();
        if (changed > 1) throw ProtocolError("an element's change mark is " + std::to_string(changed));
        if (changed) r(e);
    }
}

}  // namespace bench::gauge_host
