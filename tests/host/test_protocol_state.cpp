// The State message between the bench and a gauge host: its bytes as laid out on the pipe, written
// here by hand, and what a reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/host/gauge_host_protocol.h"

namespace {

using bench::ValueKind;
using bench::VariableStore;
using namespace bench::gauge_host;

constexpr uint8_t kStateType = static_cast<uint8_t>(Request::State);

// The payload as the reader gets it: the message less its length and type.
std::vector<uint8_t> payloadOf(const StateUpdate& state) {
    Writer w(kStateType);
    writeState(w, state);
    const std::vector<uint8_t>& message = w.message();
    // The message starts with a four-byte length and a one-byte type, so the payload begins at
    // byte 5. The range is copied into a new vector, because the message belongs to the local
    // writer.
    return {message.begin() + 5, message.end()};
}

// Little-endian bytes, built the way the layout reads.
struct Bytes {
    std::vector<uint8_t> b;
    // Each method returns the object itself, so that an expected message can be written as one
    // chain in the order of its fields.
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u32(uint32_t v) {
        // Shifting takes the lowest byte first whatever the byte order of the machine: 0xC0
        // becomes C0 00 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& f64(double v) {
        uint64_t bits;
        // The double goes out as its bit pattern, not converted to an integer: 343.5 is
        // 0x4075780000000000 and so becomes 00 00 00 00 00 78 75 40.
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    // A text is its length in four bytes and then its characters, without a closing NUL: "PAE" is
    // 03 00 00 00 50 41 45, and an empty text is four zero bytes.
    Bytes& text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
};

VariableStore::Slot slot(ValueKind kind) {
    VariableStore::Slot s;
    s.kind = kind;
    return s;
}

// One token for each form a value takes on the pipe, a null text among them, and one block that is
// registered beside one that is not. Each call builds a new state, so the round trip can compare
// against a copy the reader never touched.
StateUpdate sampleState() {
    StateUpdate state;
    VariableStore::Slot course = slot(ValueKind::Float);
    course.number = 343.5;
    VariableStore::Slot code = slot(ValueKind::Flags);
    code.word = 0xC0;
    VariableStore::Slot ident = slot(ValueKind::Text);
    ident.text = "ISNQ";
    VariableStore::Slot none = slot(ValueKind::Text);
    none.nullText = true;
    state.tokens = {{45, course}, {46, code}, {47, ident}, {48, none}};
    BlockCopy gps{.name = "RXP GPS DATA", .registered = true, .bytes = {1, 2, 3, 4, 5, 6, 7, 8}, .texts = {}};
    // The text belongs to the pointer that sits at offset 4 of the block's eight bytes; its
    // characters travel beside the block's bytes.
    gps.texts.push_back({.offset = 4, .null = false, .text = "PAE"});
    state.blocks = {gps, BlockCopy{.name = "FS2002 GPS DATA", .registered = false, .bytes = {}, .texts = {}}};
    state.failures = std::vector<int32_t>{20};
    return state;
}

TEST(StateMessage, LiesOnThePipeAsLaidOutAndReadsBackWhole) {
    const Bytes expected = Bytes()
                               .u32(4)                                    // tokens
                               .u32(45).u8(0).f64(343.5)                  // a float
                               .u32(46).u8(2).u32(0xC0)                   // a flag word
                               .u32(47).u8(3).u8(0).text("ISNQ")          // a text
                               .u32(48).u8(3).u8(1).text("")              // a null text
                               .u32(2)                                    // blocks
                               .text("RXP GPS DATA").u8(1)
                               .u32(8).raw({1, 2, 3, 4, 5, 6, 7, 8})      // its bytes
                               .u32(1).u32(4).u8(0).text("PAE")           // one text pointer
                               .text("FS2002 GPS DATA").u8(0)             // not registered: nothing more
                               .u8(1).u32(1).u32(20);                     // the failures, changed
    ASSERT_EQ(static_cast<int>(ValueKind::Flags), 2) << "the layout above writes the kinds as numbers";
    EXPECT_EQ(payloadOf(sampleState()), expected.b);

    // The reader is given the bytes written by hand, not the writer's output, so a mistake shared
    // by writer and reader cannot cancel itself out. expectEnd() then checks that nothing was left
    // unread.
    Reader r(kStateType, expected.b);
    const StateUpdate read = readState(r);
    r.expectEnd();
    const StateUpdate sent = sampleState();
    // The loop indexes read.tokens by the size of the sent list, so a difference in size has to
    // stop the test here.
    ASSERT_EQ(read.tokens.size(), sent.tokens.size());
    for (size_t i = 0; i < sent.tokens.size(); ++i) {
        SCOPED_TRACE(sent.tokens[i].first);
        EXPECT_EQ(read.tokens[i].first, sent.tokens[i].first);
        // All the fields are compared, also those the kind does not use: for the float token, word
        // and text must still hold their defaults after reading.
        EXPECT_EQ(read.tokens[i].second.kind, sent.tokens[i].second.kind);
        EXPECT_EQ(read.tokens[i].second.number, sent.tokens[i].second.number);
        EXPECT_EQ(read.tokens[i].second.word, sent.tokens[i].second.word);
        EXPECT_EQ(read.tokens[i].second.nullText, sent.tokens[i].second.nullText);
        EXPECT_EQ(read.tokens[i].second.text, sent.tokens[i].second.text);
    }
    ASSERT_EQ(read.blocks.size(), 2u);
    EXPECT_EQ(read.blocks[0].bytes, sent.blocks[0].bytes);
    EXPECT_EQ(read.blocks[0].texts, sent.blocks[0].texts);
    EXPECT_FALSE(read.blocks[1].registered);
    EXPECT_EQ(read.failures, sent.failures);

    // Failures that did not change are one byte.
    StateUpdate quiet;
    // Nine bytes in all: two counts of zero at four bytes each, and a zero byte for the failures
    // that were left unset.
    EXPECT_EQ(payloadOf(quiet), Bytes().u32(0).u32(0).u8(0).b);
}

TEST(StateMessage, AReaderRefusesWhatNoWriterSends) {
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        const char* said;
    };
    // The payloads are built by hand since a writer would not produce them. Text is kind 3, so 4
    // is the first unknown one. Offset 2 in a block of four bytes leaves only two bytes for a
    // pointer. The last case announces a float, which takes eight bytes, and supplies two.
    const Case cases[] = {
        {"a kind past the text", Bytes().u32(1).u32(45).u8(4).b, "unknown kind 4"},
        {"a text pointer outside its block",
         Bytes().u32(0).u32(1).text("RXP GPS DATA").u8(1).u32(4).raw({0, 0, 0, 0}).u32(1).u32(2).u8(0).text("X").u8(0).b,
         "a text pointer at 2 lies outside its 4 bytes"},
        {"a message cut short", Bytes().u32(1).u32(45).u8(0).raw({0, 0}).b, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(kStateType, c.payload);
        try {
            // Only a ProtocolError counts as a refusal; an exception of another type leaves the
            // loop and fails the test.
            readState(r);
            ADD_FAILURE() << "read without complaint";
        } catch (const ProtocolError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

}  // namespace
