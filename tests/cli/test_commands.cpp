// The bench's commands for people: inputs by name, names in what they print, help and version.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli/bench_command.h"
#include "bench/host/routine_guard.h"
#include "bench/host/token_kinds.h"
#include "contract/tokens.h"

namespace {

using cli_test::Result;
using cli_test::bench;

// GAUGES_DIR must be a string literal from the build, since it is joined to the file name at
// compile time. The tests need both gauges: this one has named bezel controls and the second has
// none.
const std::string kEhsi = GAUGES_DIR "/orvane_ehsi.so";
const std::string kTovrel = GAUGES_DIR "/tovrel.so";

// Gives the first line of `text` that contains `part`, without its newline, so a check can be tied
// to one record of the output. With no match it gives an empty string, in which a later find for
// some text fails the expectation instead of crashing.
std::string lineWith(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) return line;
    return {};
}

TEST(TokenTable, NumbersAndKindsAreThoseThePanelSystemUses) {
    // Stated independently of the table: the panel system's token numbers and value kinds.
    struct Row { int32_t number; const char* name; bench::ValueKind kind; };
    const Row rows[] = {
        {1, "TICK18", bench::ValueKind::Float},          {43, "VOR1_TF_FLAG", bench::ValueKind::Enumeration},
        {46, "VOR1_CODE", bench::ValueKind::Flags},      {47, "VOR1_IDENTITY", bench::ValueKind::Text},
        {52, "VOR2_TF_FLAG", bench::ValueKind::Enumeration}, {55, "VOR2_CODE", bench::ValueKind::Flags},
        {56, "VOR2_IDENTITY", bench::ValueKind::Text},   {65, "VERTICAL_SPEED", bench::ValueKind::Float},
        {73, "PLANE_ALTITUDE", bench::ValueKind::Float}, {81, "PLANE_HEADING_DEGREES_MAGNETIC", bench::ValueKind::Float},
        {109, "AUTOPILOT_ALTITUDE_LOCK_VAR", bench::ValueKind::Float}, {839, "GPS_WP_STRING", bench::ValueKind::Text},
        {836, "GPS_WP_BEARING", bench::ValueKind::Float}, {882, "VOR2_GS_NEEDLE", bench::ValueKind::Float},
    };
    // Each row is looked up by number and then by name. The trace puts the token's name on every
    // failure, as the expectations are shared by all rows.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bench::TokenInfo* t = bench::findToken(r.number);
        // An assertion, because the next lines read through `t`; a missing token ends the whole
        // test here.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, r.name);
        EXPECT_EQ(t->kind, r.kind);
        // Compares pointers: both lookups must arrive at the same table row, not merely at rows
        // that look alike.
        EXPECT_EQ(bench::findToken(std::string(r.name)), t) << "found by its name";
    }
    // The contract header's constants are held to literals too, so the header and the bench's
    // table cannot drift together unnoticed.
    EXPECT_EQ(PLANE_ALTITUDE, 73);
    EXPECT_EQ(KEY_HEADING_BUG_INC, 65879u);
    // A column name is in_, the number, the token's name and then its unit. A token without a unit
    // stops at the name, as number 43 does below.
    EXPECT_EQ(bench::inputColumnName(73), "in_73_PLANE_ALTITUDE_m");
    EXPECT_EQ(bench::inputColumnName(65), "in_65_VERTICAL_SPEED_mps_x256");
    EXPECT_EQ(bench::inputColumnName(43), "in_43_VOR1_TF_FLAG");
    EXPECT_EQ(bench::keyEventName(65879), "HEADING_BUG_INC");
    // An event without a known name is still printable: its name is made from the number (7 gives
    // KEY7), while its text is the bare number with no name beside it.
    EXPECT_EQ(bench::keyEventName(7), "KEY7");
    EXPECT_EQ(bench::keyEventText(65879), "65879 HEADING_BUG_INC");
    EXPECT_EQ(bench::keyEventText(1), "1");
    // bench tokens lists every row.
    const Result r = bench({"tokens"});
    EXPECT_EQ(r.status, 0);
    for (const bench::TokenInfo& t : bench::tokenTable()) EXPECT_NE(r.out.find(std::string(t.name)), std::string::npos) << t.name;
    EXPECT_NE(lineWith(r.out, "PLANE_ALTITUDE").find("float"), std::string::npos);
    EXPECT_NE(lineWith(r.out, "VOR1_CODE").find("flags"), std::string::npos);
}

TEST(Inputs, ATokenByNameIsTheTokenByNumber) {
    // The run by number is the reference. The loop compares the whole output with it, so a name
    // that reached another token or value would show.
    const Result byNumber = bench({"frame", kEhsi, "--set", "81=90", "--set", "107=120"});
    // The first pair has the full token names and the second the short ones: heading stands for
    // token 81 and HEADING_BUG for 107.
    for (const auto& names : {std::vector<std::string>{"PLANE_HEADING_DEGREES_MAGNETIC=90", "AUTOPILOT_HEADING_LOCK_DIR=120"},
                              std::vector<std::string>{"heading=90", "HEADING_BUG=120"}}) {
        const Result byName = bench({"frame", kEhsi, "--set", names[0], "--set", names[1]});
        ASSERT_EQ(byName.status, 0) << byName.err;
        EXPECT_EQ(byName.out, byNumber.out);
    }
    // Without this the comparisons above would also pass if every --set were ignored, since all
    // the outputs would then be equal.
    EXPECT_NE(byNumber.out, bench({"frame", kEhsi}).out) << "the values reach the gauge";
}

TEST(Inputs, AnUnknownTokenIsRefusedWithTheNearestNames) {
    struct Case { const char* set; const char* said; };
    // The cases are a misspelt name, a name one letter too long, two numbers that lie one and two
    // above token 81, and a number too large for 32 bits, which must meet the range message and
    // not be cut down to some other token.
    for (const Case& c : {Case{"HEADNG=90", "no token is named 'HEADNG' (nearest: PLANE_HEADING_DEGREES_MAGNETIC"},
                          Case{"PLANE_ALTITUDES=1", "(nearest: PLANE_ALTITUDE"},
                          Case{"82=1", "the gauges read no token 82 (nearest: 81 PLANE_HEADING_DEGREES_MAGNETIC"},
                          Case{"83=1", "the gauges read no token 83 (nearest: 81 PLANE_HEADING_DEGREES_MAGNETIC"},
                          Case{"99999999999=1", "--set token takes a whole number from 1 to 100000"}}) {
        const Result r = bench({"frame", kEhsi, "--set", c.set});
        // Refused input gives status 2 with the reason on the error stream. The expected texts are
        // only parts of the message, so further suggestions may follow them.
        EXPECT_EQ(r.status, 2) << c.set;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

TEST(Inputs, AControlByNameIsAClickAtTheCentreOfItsArea) {
    // The NAV button's mouse area is 0, 57, 12 x 38: its centre 6, 76. The heading knob's right
    // click steps the bug up: key event 65879 each time, the name beside it.
    EXPECT_EQ(bench({"frame", kEhsi, "--click", "NAV"}).out, bench({"frame", kEhsi, "--click", "6,76"}).out);
    // The number after a control's name counts the repeats beyond the first click, so 2 means
    // three clicks and three events.
    const Result knob = bench({"frame", kEhsi, "--click", "heading-right,2"});
    ASSERT_EQ(knob.status, 0) << knob.err;
    size_t events = 0;
    // Counts the occurrences by searching again from one character past the last hit. The pattern
    // cannot overlap itself, so no event is counted twice.
    for (size_t at = knob.out.find("{\"keyEvent\":65879,\"name\":\"HEADING_BUG_INC\""); at != std::string::npos;
         at = knob.out.find("{\"keyEvent\":65879,\"name\":\"HEADING_BUG_INC\"", at + 1))
        ++events;
    EXPECT_EQ(events, 3u) << knob.out;
    Result r = bench({"frame", kEhsi, "--click", "NAVV"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no control is named 'NAVV' (NAV, BRG, SYNC"), std::string::npos) << r.err;
    // NAV is a real control, but of the other gauge. The message must say that this gauge has none
    // instead of offering near names.
    r = bench({"frame", kTovrel, "--click", "NAV"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("gauge Tovrel has no control 'NAV' (it has no bezel controls)"), std::string::npos) << r.err;
}

TEST(Inputs, AClicksKeyEventsAreAppliedBeforeTheNextPassAsInAFlight) {
    // Each knob's click steps its variable a degree, across north; a readout then shows the new value.
    struct Case { std::vector<std::string> inputs; const char* readout; const char* text; const char* sets; };
    // Both cases cross north. Three steps up from 358 pass 359 and 0 and end at 1, shown as 001;
    // one step down from 0 gives 359, not -1.
    for (const Case& c : {Case{{"--set", "HEADING_BUG=358", "--click", "heading-right,2"}, "headingBugText", "001",
                               "\"sets\":{\"token\":107,\"name\":\"AUTOPILOT_HEADING_LOCK_DIR\",\"value\":1}"},
                          Case{{"--set", "VOR1_OBI=0", "--click", "course-left"}, "courseText", "359",
                               "\"sets\":{\"token\":45,\"name\":\"VOR1_OBI\",\"value\":359}"}}) {
        std::vector<std::string> args = {"frame", kEhsi};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        SCOPED_TRACE(c.readout);
        const Result r = bench(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The text is looked for only on the readout's own line, so another element showing the
        // same digits cannot satisfy the check.
        EXPECT_NE(lineWith(r.out, std::string("\"name\":\"") + c.readout + "\"").find(std::string("\"text\":\"") + c.text + "\""),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.sets), std::string::npos) << r.out;
    }
    // render draws what the clicks made, the same as the variable set by hand, and says so.
    const std::string dir = ::testing::TempDir();
    // Six clicks from a bug that was not set end at 6, which is why the picture made by hand below
    // uses HEADING_BUG=6. Change the two together.
    const Result clicked = bench({"render", kEhsi, "--click", "heading-right,5", "-o", dir + "clicked.png"});
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    EXPECT_NE(clicked.out.find("key event 65879 HEADING_BUG_INC:0 -> AUTOPILOT_HEADING_LOCK_DIR = 6"), std::string::npos) << clicked.out;
    ASSERT_EQ(bench({"render", kEhsi, "--set", "HEADING_BUG=6", "-o", dir + "set.png"}).status, 0);
    ASSERT_EQ(bench({"render", kEhsi, "-o", dir + "none.png"}).status, 0);
    EXPECT_EQ(bench({"compare", dir + "clicked.png", dir + "set.png"}).status, 0) << "identical";
    // Status 1 is compare's answer for pictures that differ. It proves that the bug's position
    // shows in the picture, without which the match above would mean nothing.
    EXPECT_EQ(bench({"compare", dir + "clicked.png", dir + "none.png"}).status, 1) << "different";
}

TEST(Names, AreasFramesAndKeyEventsCarryTheirNames) {
    // Each clickable area by its box (the bezel's mouse areas) and the controls it holds.
    const Result areas = bench({"areas", kEhsi});
    ASSERT_EQ(areas.status, 0) << areas.err;
    struct Area { const char* box; const char* controls; };
    // The box text serves as the search key, so it fixes the order and spelling of the fields as
    // well as the numbers. The last area holds two controls, so a box alone does not identify a
    // control.
    for (const Area& a : {Area{"\"x\":0,\"y\":57,\"width\":12,\"height\":38", "[\"NAV\"]"},
                          Area{"\"x\":0,\"y\":198,\"width\":12,\"height\":38", "[\"BRG\"]"},
                          Area{"\"x\":312,\"y\":57,\"width\":12,\"height\":38", "[\"VUE\"]"},
                          Area{"\"x\":10,\"y\":265,\"width\":30,\"height\":30", "[\"course-left\",\"course-right\"]"}}) {
        const std::string line = lineWith(areas.out, a.box);
        EXPECT_NE(line.find(std::string("\"controls\":") + a.controls), std::string::npos) << line;
    }
    // The element names stand beside what the module declares for that element.
    const Result frame = bench({"frame", kEhsi});
    struct Element { const char* name; const char* declared; };
    // The kind and bitmap come from the module and the name from the bench. If the names slipped
    // by a place against the module's elements, a name would stand beside the wrong declaration.
    for (const Element& e : {Element{"\"index\":0,\"name\":\"bezelBackground\"", "\"kind\":\"static\""},
                             Element{"\"name\":\"compassCard\"", "\"kind\":\"sprite\",\"bitmap\":\"0x001010\""},
                             Element{"\"name\":\"coursePointer\"", "\"kind\":\"needle\",\"bitmap\":\"0x001020\""},
                             Element{"\"name\":\"glideslopePointer\"", "\"kind\":\"slider\",\"bitmap\":\"0x001080\""},
                             Element{"\"name\":\"headingText\"", "\"kind\":\"string\""}}) {
        const std::string line = lineWith(frame.out, e.name);
        EXPECT_NE(line.find(e.declared), std::string::npos) << e.name << ": " << line;
    }
    EXPECT_NE(lineWith(bench({"frame", kTovrel}).out, "\"name\":\"rangeText\"").find("\"kind\":\"string\""), std::string::npos);
}

TEST(Help, EveryCommandShowsItsUsageAndTheVersionNamesTheCommit) {
    for (const char* command : {"frame", "gauges", "areas", "resources", "tokens", "render", "run"}) {
        SCOPED_TRACE(command);
        const Result help = bench({"help", command});
        EXPECT_EQ(help.status, 0);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the help begins with the usage line.
        EXPECT_EQ(help.out.rfind(std::string("usage: bench ") + command, 0), 0u) << help.out;
        EXPECT_EQ(bench({command, "--help"}).out, help.out);
    }
    EXPECT_NE(bench({"help", "render"}).out.find("--set TOKEN=VALUE"), std::string::npos) << "with the inputs";
    // The routine limit the help names is the one the host keeps.
    char limit[64];
    // The expected text is built from the host's constant, so a changed limit fails here until the
    // help follows it. With %g a whole number prints without decimals.
    std::snprintf(limit, sizeof limit, "(default %g, or BENCH_CALL_TIMEOUT_S)", bench::kDefaultRoutineTimeoutS);
    for (const char* command : {"frame", "render", "run"})
        EXPECT_NE(bench({"help", command}).out.find(limit), std::string::npos) << command << " names " << limit;
    EXPECT_EQ(bench({"help", "nosuch"}).status, 2);

    const Result version = bench({"--version"});
    EXPECT_EQ(version.status, 0);
    std::string commit;
    // Asks git for the source tree's HEAD while the test runs. Without git or a repository nothing
    // is printed, the error text is dropped and `commit` stays empty.
    if (FILE* git = popen("git -C " SOURCE_DIR " rev-parse --short=12 HEAD 2>/dev/null", "r")) {
        char text[64] = {};
        // Git may give more than 12 digits when 12 are ambiguous, and it ends the line with a
        // newline; the cut removes both.
        if (fgets(text, sizeof text, git)) commit = std::string(text).substr(0, 12);
        pclose(git);
    }
    EXPECT_EQ(version.out.rfind("bench ", 0), 0u) << version.out;
    // Checked only when git gave an answer. The closing bracket is left out of the search, so the
    // version may carry more text after the 12 digits.
    if (!commit.empty()) EXPECT_NE(version.out.find("(commit " + commit), std::string::npos) << version.out;
}

}  // namespace
