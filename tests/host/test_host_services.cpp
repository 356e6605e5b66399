// The services the bench offers, as a module sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/host/panel_host.h"
#include "bench/host/variable_store.h"
#include "contract/tokens.h"

namespace {

// fill() looks only at var.token and writes var.value as that token's kind: a double, a flag word
// or a text pointer. Most cases below first put a wrong value in the slot, so that a fill that
// wrote nothing would show.
TEST(VariableStore, FillsTheValueSlotInTheTokensKind) {
    bench::VariableStore store;
    store.setFloat(VOR1_OBI, 123.5);
    store.setWord(VOR1_CODE, 0xC0);
    store.setText(VOR1_IDENTITY, "ISNQ");
    store.setNullText(VOR2_IDENTITY);

    SimVar var{};
    var.token = VOR1_OBI;
    store.fill(var);
    EXPECT_EQ(var.value.number, 123.5);

    var = SimVar{};
    var.token = VOR1_CODE;
    // With every byte at 0xFF, a fill that wrote only the low four bytes would leave 0xFFFFFFFF in
    // the upper four, which are read on their own below.
    std::memset(&var.value, 0xFF, sizeof var.value);
    store.fill(var);
    EXPECT_EQ(var.value.flags, 0xC0u);
    uint32_t high;
    std::memcpy(&high, reinterpret_cast<const uint8_t*>(&var.value) + 4, 4);
    EXPECT_EQ(high, 0u) << "the high half of an integer slot is cleared";

    var = SimVar{};
    var.token = VOR1_IDENTITY;
    store.fill(var);
    EXPECT_STREQ(static_cast<const char*>(var.value.pointer), "ISNQ");

    var = SimVar{};
    var.token = VOR2_IDENTITY;
    var.value.pointer = "stale";
    store.fill(var);
    EXPECT_EQ(var.value.pointer, nullptr);

    var = SimVar{};
    var.token = 9999;  // never set
    // A token that was never set reads as zero, so the 7.0 must be overwritten and not left
    // standing.
    var.value.number = 7.0;
    store.fill(var);
    EXPECT_EQ(var.value.number, 0.0);
}

TEST(VariableStore, ParsesValuesInTheTokensKindAndRefusesOthers) {
    bench::VariableStore store;
    // The result of setParsed tests false when the text was accepted and true when it was refused,
    // hence EXPECT_FALSE for the good values.
    EXPECT_FALSE(store.setParsed(VOR1_CODE, "0xC0"));
    EXPECT_EQ(store.word(VOR1_CODE), 0xC0u);
    EXPECT_FALSE(store.setParsed(VOR1_TF_FLAG, "2"));
    EXPECT_EQ(store.word(VOR1_TF_FLAG), 2u);
    EXPECT_FALSE(store.setParsed(PLANE_HEADING_DEGREES_MAGNETIC, "359.5"));
    EXPECT_EQ(store.number(PLANE_HEADING_DEGREES_MAGNETIC), 359.5);
    EXPECT_FALSE(store.setParsed(GPS_WP_STRING, "KSEA"));
    EXPECT_EQ(store.text(GPS_WP_STRING), "KSEA");
    // The literal text "(null)" stands for a null text: it replaces the KSEA stored just before,
    // and text() then returns no value at all.
    EXPECT_FALSE(store.setParsed(GPS_WP_STRING, "(null)"));
    EXPECT_EQ(store.text(GPS_WP_STRING), std::nullopt);

    // A word must be a whole unsigned number of at most 32 bits: "12abc" has a tail, and
    // 0x1FFFFFFFF needs 33 bits.
    for (const char* bad : {"", "12abc", "-1", "0x1FFFFFFFF", "ILS"}) {
        EXPECT_TRUE(store.setParsed(VOR1_CODE, bad)) << bad;
    }
    for (const char* bad : {"", "north", "1.5.2"}) {
        EXPECT_TRUE(store.setParsed(PLANE_HEADING_DEGREES_MAGNETIC, bad)) << bad;
    }
}

TEST(PanelHost, OnlyOneHostIsActiveAtATime) {
    // The service functions are called without a host object, yet their effects show in the live
    // host, so there can be only one.
    bench::PanelHost first;
    EXPECT_THROW(bench::PanelHost second, std::logic_error);
}

TEST(PanelHost, NamedBlocksBindByNameOrNull) {
    bench::PanelHost host;
    int block = 42;
    host.registerBlock("RXP GPS DATA", &block);
    SimVar var{};
    var.pointer = reinterpret_cast<void*>(0x1234);
    bench::PanelHost::serviceInitializeVarByName(&var, "RXP GPS DATA");
    EXPECT_EQ(var.pointer, &block);
    bench::PanelHost::serviceInitializeVarByName(&var, "FS2002 GPS DATA");
    EXPECT_EQ(var.pointer, nullptr);
    // The pointer is non-null again, so the null below must come from the call with a null name
    // and not from the lookup before it.
    var.pointer = &block;
    bench::PanelHost::serviceInitializeVarByName(&var, nullptr);
    EXPECT_EQ(var.pointer, nullptr);
}

TEST(PanelHost, KeyEventsAreLoggedAndHandedToTheListener) {
    bench::PanelHost host;
    std::vector<bench::KeyEvent> heard;
    host.setKeyEventListener([&](const bench::KeyEvent& e) { heard.push_back(e); });
    bench::PanelHost::serviceTriggerKeyEvent(KEY_VOR1_SET, 123);
    bench::PanelHost::serviceTriggerKeyEvent(KEY_HEADING_BUG_INC, 0);
    ASSERT_EQ(host.keyEvents().size(), 2u);
    EXPECT_EQ(host.keyEvents()[0].id, KEY_VOR1_SET);
    EXPECT_EQ(host.keyEvents()[0].value, 123u);
    EXPECT_EQ(heard.size(), 2u);
}

uint16_t x87Word() {
    uint16_t word = 0;
    // The asm has no inputs, so volatile is what keeps the compiler from taking two reads to be
    // the same value.
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setX87Word(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// A module calls trigger_key_event at its own x87 word (53 bits); the listener, the simulated world,
// computes at the host's, as it does between passes and beside a gauge host process; the module
// gets its word back.
TEST(PanelHost, TheKeyEventListenerComputesAtTheHostsX87Word) {
    const uint16_t hostWord = x87Word();
    constexpr uint16_t kModuleWord = 0x027F;
    // With equal words both checks at the end would hold even if nothing were switched. This comes
    // before the word is changed, so a failure here leaves nothing to restore.
    ASSERT_NE(hostWord, kModuleWord) << "the test needs a host word other than the module's";
    bench::PanelHost host;
    uint16_t heardAt = 0;
    host.setKeyEventListener([&](const bench::KeyEvent&) { heardAt = x87Word(); });
    setX87Word(kModuleWord);
    bench::PanelHost::serviceTriggerKeyEvent(KEY_VOR1_SET, 123);
    // The word is read before the next line overwrites it, and the host's word is back before any
    // check can end the test.
    const uint16_t after = x87Word();
    setX87Word(hostWord);
    EXPECT_EQ(heardAt, hostWord);
    EXPECT_EQ(after, kModuleWord);
}

}  // namespace
