// The EHSI's text readouts and the red cross, through the bench host with the real module: the
// 18 Hz refresh throttle, the texts and number rules, and the fitting of texts that would not fit
// their character count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/sim/gps_blocks.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "ehsi_fixture.h"
#include "ehsi_panel.h"
#include "support/gauge_bench.h"

namespace {

// Both constants are fed in as simulator values. NaN compares false with everything, so the tests
// expect a definite text or tick for it and never compare the value itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every readout with the ticks between two rebuilds of its text.
struct ReadoutPeriod {
    // This is the key for bench().element(), so it must match the element's name in the gauge
    // exactly.
    const char* name;
    // The type is unsigned on purpose: added to a 32-bit tick it wraps as the gauge's own counter
    // does, so 4294967295 + 6 gives 5.
    uint32_t periodTicks;
};
// The throttle, lookup and hostile input tests loop over this table, so a readout missing here
// escapes them. TextCallbacksWithoutABufferDoNothing keeps its own list of the same names, which
// has to be extended along with this one.
const std::vector<ReadoutPeriod> kReadouts = {
    {"cdiScaleText", 6},         {"navStationText", 6},       {"bearing1Text", 6},
    {"bearing2Text", 6},         {"bearing1SourceText", 6},   {"bearing2SourceText", 6},
    {"bearing1DistanceText", 6}, {"bearing2DistanceText", 6}, {"navDistanceText", 6},
    {"groundSpeedText", 6},      {"courseText", 6},           {"headingBugText", 6},
    {"headingText", 3},
};

// After every test the fixture reports what the host saw: whatever the inputs, no readout writes
// past its character count.
class Readouts : public ehsi_test::EhsiFixture {
protected:
    // The presses alone prove nothing about the texts: callers run a refresh or a pass before they
    // look at a field. A count of 0 presses nothing.
    void clicks(const char* control, int count) {
        for (int i = 0; i < count; ++i) bench().press(control);
    }
    // NAV clicked `count` times: the navigation source moves on that many steps.
    void advanceNavSource(int count) { clicks("NAV", count); }
    // The add-on unit's block with a waypoint, registered and bound by a first pass.
    void useRxpGps(double bearingDeg, double distanceNm, const char* name, uint32_t active = 1) {
        // The block is filled before it is registered, so the first pass already finds valid data.
        // Tests may change rxp afterwards and just refresh; they need no second registration. The
        // name may be null.
        rxp.waypointBearingDeg = bearingDeg;
        rxp.waypointDistanceNm = distanceNm;
        rxp.waypointName = name;
        registerRxpGps(active);
    }
    // A station on NAV1, NAV2 and the ADF, with DME on both NAV receivers.
    void allStationsReceived() {
        // Any strength above zero counts as a received station, so 1 is as good as a realistic
        // value. The bearings are left alone here; a test that depends on them sets its own.
        bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);
        bench().vars().setFloat(VOR2_SIGNAL_STRENGTH, 1);
        bench().vars().setFloat(ADF_SIGNAL_STRENGTH, 1);
        bench().vars().setText(VOR1_IDENTITY, "SEA");
        bench().vars().setText(VOR2_IDENTITY, "PDX");
        bench().vars().setFloat(DME1_DISTANCE, 12.34);
        bench().vars().setFloat(DME2_DISTANCE, 56.7);
    }
};

// ---- the refresh throttle -----------------------------------------------------------------------

TEST_F(Readouts, FirstCallOfEveryReadoutRefreshesWhateverTheTick) {
    // The last value is the highest 32-bit count. From there the expected next tick wraps to 5 for
    // the readouts with a period of 6 and to 2 for the heading.
    for (double firstTick : {0.0, 5.0, 123456.0, 4294967295.0}) {
        // Only a freshly loaded module has readouts that were never called, so each tick needs its
        // own reload.
        reload();
        SCOPED_TRACE(firstTick);
        bench().vars().setFloat(TICK18, firstTick);
        bench().pass();
        for (const ReadoutPeriod& readout : kReadouts) {
            const uint32_t expected = static_cast<uint32_t>(firstTick) + readout.periodTicks;  // wraps
            // A readout returns the tick of its next refresh as its number. The throttle can
            // therefore be checked exactly, without needing a text that changes.
            EXPECT_EQ(bench().element(readout.name).stringValue, static_cast<double>(expected)) << readout.name;
        }
    }
}

// Each readout's next refresh is set to 1000 first; then one call at the tick of the case.
TEST_F(Readouts, ThrottleRefreshesAtTheNextTickOrWhenTheCounterWentBack) {
    struct Case {
        double tick;
        bool refreshes;
    };
    // With the next refresh at 1000, a readout waits from 991 to 999. 991 is exactly 9 back and
    // still waits, 990 is taken as a restarted counter, and 999.9 is cut to 999 before it is
    // compared.
    const Case cases[] = {
        {995, false}, {999.9, false}, {991, false},  // before the next tick
        {1000, true}, {1000.5, true}, {5000, true},  // at or past it
        {990, true},  {0, true},                      // more than 9 ticks back: counter restarted
    };
    for (const Case& c : cases) {
        reload();
        SCOPED_TRACE(c.tick);
        bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);  // so that the station fields look things up
        bench().vars().setFloat(TICK18, 994);
        bench().pass();  // next refresh 1000 (the heading 997)
        bench().vars().setFloat(TICK18, 997);
        bench().pass();  // heading: next 1000 too; the others wait
        // From here on all readouts share the next tick 1000, whatever their period, so one
        // expectation per case serves the whole table.
        bench().vars().setFloat(TICK18, c.tick);
        bench().pass();
        for (const ReadoutPeriod& readout : kReadouts) {
            const bench::ElementFrame& e = bench().element(readout.name);
            if (c.refreshes) {
                // The fraction of the tick is dropped before the period is added: 1000.5 gives
                // 1006, and 1003 for the heading.
                EXPECT_EQ(e.stringValue, std::trunc(c.tick) + readout.periodTicks) << readout.name;
            } else {
                EXPECT_EQ(e.stringValue, 1000.0) << readout.name;
                // The throttle has to be checked before any variable is looked up; a readout that
                // looked up first and then threw the value away would keep its tick right but fail
                // here.
                EXPECT_EQ(e.lookups, 0) << readout.name << " read a variable without refreshing";
            }
        }
    }
}

TEST_F(Readouts, TextStaysAsItWasUntilTheNextRefresh) {
    bench().vars().setFloat(GPS_GROUND_SPEED, 52);
    bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 10);
    // This first pass makes the ground speed due again at 1000 and the heading at 997. The passes
    // at 996, 997 and 1000 fall on either side of those two limits.
    passAt(994);
    EXPECT_EQ(text("groundSpeedText"), "101 KT");
    EXPECT_EQ(text("headingText"), "010");
    bench().vars().setFloat(GPS_GROUND_SPEED, 2);
    bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 20);
    passAt(996);
    EXPECT_EQ(text("groundSpeedText"), "101 KT");
    EXPECT_EQ(text("headingText"), "010");
    passAt(997);  // the heading's 3 ticks are up, the ground speed's 6 are not
    EXPECT_EQ(text("groundSpeedText"), "101 KT");
    EXPECT_EQ(text("headingText"), "020");
    passAt(1000);
    // 2 m/s is about 3.9 knots; the fraction is cut off, not rounded.
    EXPECT_EQ(text("groundSpeedText"), "  3 KT");
}

// The next tick is a 32-bit count: tick + 6 wraps, and so does next - 9.
TEST_F(Readouts, ThrottleWrapsWithTheThirtyTwoBitCounter) {
    struct Step {
        double tick;
        double nextAfter;  // groundSpeedText's result
    };
    const Step steps[] = {
        {4294967289.0, 4294967295.0},  // first call
        {4294967290.0, 4294967295.0},  // before the next tick
        {4294967295.0, 5.0},           // at it: 4294967295 + 6 wraps to 5
        {4294967295.0, 5.0},           // 4294967295 >= 5: refreshes again
        {2.0, 8.0},                    // the counter wrapped: 2 < 5 - 9 (mod 2^32), refresh at once
        {3.0, 9.0},                    // below 9 the next tick less 9 wraps high: every call refreshes
        {8.0, 9.0},                    // 8 >= 0 = 9 - 9: no longer
        {9.0, 15.0},
    };
    // There is no reload between the steps. Each one starts from the next tick the step before it
    // left behind, so they can't be reordered or run singly.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        passAt(step.tick);
        EXPECT_EQ(bench().element("groundSpeedText").stringValue, step.nextAfter);
    }
}

// A tick that is no 32-bit count is taken modulo 2^32; one that is not a number counts as 0.
TEST_F(Readouts, TickOutsideThirtyTwoBitsIsTakenModuloTheCounter) {
    struct Case {
        double tick;
        // A negative value means that no exact result is expected, only one within the range of
        // the counter.
        double next;
    };
    const Case cases[] = {
        {4294967296.0 + 100.0, 106.0},
        {-1.0, 5.0},  // -1 as an unsigned count is 4294967295, + 6 wraps to 5
        {-0.5, 6.0},  // truncates to 0
        {1e300, -1},  // only defined: checked for being a whole 32-bit count below
        {kNaN, 6.0},
        {kInf, 6.0},
        {-kInf, 6.0},
    };
    for (const Case& c : cases) {
        reload();
        SCOPED_TRACE(c.tick);
        // A known speed makes the refresh visible in the text too, so a case can't pass on the
        // returned number alone.
        bench().vars().setFloat(GPS_GROUND_SPEED, 52);
        bench().vars().setFloat(TICK18, c.tick);
        bench().pass();
        const bench::ElementFrame& e = bench().element("groundSpeedText");
        EXPECT_EQ(e.text, "101 KT");
        if (c.next >= 0) {
            EXPECT_EQ(e.stringValue, c.next);
        } else {
            // For a tick as large as 1e300 only the form of the result is fixed: a whole number
            // from 0 to 4294967295. Which one it is stays open.
            EXPECT_GE(e.stringValue, 0.0);
            EXPECT_LE(e.stringValue, 4294967295.0);
            EXPECT_EQ(e.stringValue, std::trunc(e.stringValue));
        }
    }
}

// A tick that stays at 0 would never reach the next tick 6, and the text would freeze. The rule
// for a counter that went back saves it: 6 - 9 wraps to 4294967293, and 0 is below that.
TEST_F(Readouts, NotANumberTickKeepsEveryReadoutLive) {
    bench().vars().setFloat(GPS_GROUND_SPEED, 52);
    passAt(kNaN);
    EXPECT_EQ(text("groundSpeedText"), "101 KT");
    bench().vars().setFloat(GPS_GROUND_SPEED, 2);
    passAt(kNaN);  // 0 < 6 - 9 (mod 2^32): refreshes on every call
    EXPECT_EQ(text("groundSpeedText"), "  3 KT");
}

// ---- variable lookups ---------------------------------------------------------------------------

// In every source and mode a readout makes at most two lookup_var calls on a refresh, none else.
TEST_F(Readouts, LookupsOnlyOnARefreshAndAtMostTwo) {
    allStationsReceived();
    useFsGps(1);
    refresh();
    // Each call checks two passes: one where the readouts are due, with up to two lookups allowed,
    // and one a tick later, where none may happen.
    auto checkLookups = [&](const std::string& where) {
        refresh();
        for (const ReadoutPeriod& readout : kReadouts) {
            EXPECT_LE(bench().element(readout.name).lookups, 2) << readout.name << " " << where;
        }
        bench().vars().setFloat(TICK18, tick + 1);  // within every period
        bench().pass();
        for (const ReadoutPeriod& readout : kReadouts) {
            EXPECT_EQ(bench().element(readout.name).lookups, 0) << readout.name << " " << where;
        }
        // The counter was set by hand above, past the fixture's own tick. Moving the fixture's
        // tick along keeps the two level for the next round.
        tick += 1;
    };
    for (int navSource = 0; navSource < 3; ++navSource) {
        for (int bearingSource = 0; bearingSource < 5; ++bearingSource) {
            checkLookups("nav source step " + std::to_string(navSource) + ", bearing source " +
                         std::to_string(bearingSource));
            // BRG moves pointer 1 on by one source, and pointer 2 once SHFT has been pressed; the
            // closing SHFT hands BRG back to pointer 1 for the next round.
            clicks("BRG", 1);
            clicks("SHFT", 1);
            clicks("BRG", 1);
            clicks("SHFT", 1);
        }
        // After five rounds both bearing pointers have come full circle, so each navigation source
        // starts with the same bearing sources.
        advanceNavSource(1);
    }
}

TEST_F(Readouts, StationFieldsLookUpTheSignalAndTheBearing) {
    allStationsReceived();
    selectBearingSource1(1);
    refresh();
    // The signal and the relative bearing already use up the limit of two lookups, so the ident
    // must reach the field some other way.
    EXPECT_EQ(bench().element("navStationText").lookups, 2);       // 49, 550
    EXPECT_EQ(bench().element("bearing1Text").lookups, 2);         // 49, 550
    EXPECT_EQ(bench().element("bearing1DistanceText").lookups, 1); // 49; the DME is its own source
    EXPECT_EQ(bench().element("groundSpeedText").lookups, 1);      // 832
    EXPECT_EQ(bench().element("courseText").lookups, 1);           // 45
    EXPECT_EQ(bench().element("headingText").lookups, 0);          // its own source
    EXPECT_EQ(bench().element("headingBugText").lookups, 0);
    EXPECT_EQ(bench().element("bearing1SourceText").lookups, 0);
}

// ---- fixed texts --------------------------------------------------------------------------------

TEST_F(Readouts, BearingPointerFieldsFollowTheirSource) {
    // The row index must equal the source number, because the test finds the row for pointer 2 by
    // index. The bearings follow the rule of adding one and cutting the fraction: 20.3 gives 021,
    // 100 gives 101 and 200.6 gives 201.
    struct Case {
        // This is also the number of BRG presses that leads from no source to this one.
        int source;
        const char* label;
        const char* bearing;
        const char* distance;
    };
    // Heading 0; NAV1 bearing 20.3, NAV2 100, ADF 200.6, no GPS.
    const Case cases[] = {
        {0, "    ", "   ", "      "},
        {1, "NAV1", "021", "12.3 Nm"},
        {2, "NAV2", "101", "56.7 Nm"},
        {3, "GPS ", "---", "--.- Nm"},
        {4, "ADF ", "201", "      "},
    };
    for (const Case& c : cases) {
        // The presses below count from the state after loading, with no bearing source chosen, so
        // a case can't build on the one before it.
        reload();
        SCOPED_TRACE(c.source);
        bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);
        bench().vars().setFloat(VOR2_SIGNAL_STRENGTH, 1);
        bench().vars().setFloat(ADF_SIGNAL_STRENGTH, 1);
        bench().vars().setFloat(DME1_DISTANCE, 12.34);
        bench().vars().setFloat(DME2_DISTANCE, 56.7);
        bench().vars().setFloat(VOR1_BEARING_DEGREES, 20.3);
        bench().vars().setFloat(VOR2_BEARING_DEGREES, 100);
        bench().vars().setFloat(ADF_NEEDLE, 200.6);
        // Pointer 1 takes the source of the case, pointer 2 the next one round.
        for (int i = 0; i < c.source; ++i) bench().press("BRG");
        bench().press("SHFT");
        for (int i = 0; i < (c.source + 1) % 5; ++i) bench().press("BRG");
        // Any tick would do, as the first call after a reload refreshes in any case.
        bench().vars().setFloat(TICK18, 100);
        bench().pass();
        EXPECT_EQ(bench().element("bearing1SourceText").text, c.label);
        EXPECT_EQ(bench().element("bearing1Text").text, c.bearing);
        EXPECT_EQ(bench().element("bearing1DistanceText").text, c.distance);
        // The remainder wraps source 4 round to 0, so the last case checks a blank pointer 2
        // beside the ADF on pointer 1.
        const Case& next = cases[(c.source + 1) % 5];
        EXPECT_EQ(bench().element("bearing2SourceText").text, next.label);
        EXPECT_EQ(bench().element("bearing2Text").text, next.bearing);
        EXPECT_EQ(bench().element("bearing2DistanceText").text, next.distance);
    }
}

TEST_F(Readouts, NoStationShowsDashesBlanksAndTheRedCross) {
    selectBearingSource1(1);  // NAV1
    selectBearingSource2(4);  // ADF
    // Only a strength above zero counts as a station. Zero, negative numbers and NaN must all end
    // in the same no-station display.
    for (double signal : {0.0, -1.0, kNaN, -kInf}) {
        SCOPED_TRACE(signal);
        bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, signal);
        bench().vars().setFloat(ADF_SIGNAL_STRENGTH, signal);
        // The DME reports a distance although no station is received. The distance fields must
        // stay blank all the same, since the signal is judged first.
        bench().vars().setFloat(DME1_DISTANCE, 12.34);
        refresh();
        EXPECT_EQ(text("navStationText"), "     ---");
        EXPECT_EQ(text("navDistanceText"), "      ");
        EXPECT_EQ(text("bearing1Text"), "---");
        EXPECT_EQ(text("bearing1DistanceText"), "      ");
        EXPECT_EQ(text("bearing2Text"), "---");
        // Image 0 shows the cross and -1 hides it.
        EXPECT_EQ(bench().element("noSignalCross").imageIndex, 0);
    }
    // The smallest positive strength is enough. With bearing and heading both 0 the field reads
    // 001, because the bearing rule adds one.
    bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1e-9);
    bench().vars().setText(VOR1_IDENTITY, "SEA");
    refresh();
    EXPECT_EQ(text("navStationText"), "SEA 001");
    EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);
}

// The cross goes by what the station field found at its last refresh, not by the live signal. The
// field refreshed at 994 is due again at 1000, so a signal lost at 995 leaves the cross hidden
// until then.
TEST_F(Readouts, RedCrossWaitsForTheStationFieldsRefresh) {
    bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);
    passAt(994);
    EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);
    bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 0);
    passAt(995);
    EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);
    passAt(1000);
    EXPECT_EQ(bench().element("noSignalCross").imageIndex, 0);
}

TEST_F(Readouts, CdiScaleLabelShowsOnlyInGpsMode) {
    // Each press of A-B moves the scale on by one; the fourth entry checks that it comes back
    // round to the first. No GPS is bound in this test, so the label depends on the mode alone.
    const char* gpsLabels[] = {"5", "1", ".3", "5"};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        advanceNavSource(0);
        refresh();
        EXPECT_EQ(text("cdiScaleText"), "  ");  // NAV1
        advanceNavSource(1);
        refresh();
        EXPECT_EQ(text("cdiScaleText"), "  ");  // NAV2
        advanceNavSource(1);
        refresh();
        EXPECT_EQ(text("cdiScaleText"), gpsLabels[step]);
        advanceNavSource(1);  // back to NAV1
        clicks("A-B", 1);
    }
}

// ---- number rules -------------------------------------------------------------------------------

// The NAV bearing from relative bearing and heading, in the NAV1 station field and the NAV1, NAV2
// and ADF bearing fields alike.
TEST_F(Readouts, NavBearingRule) {
    struct Case {
        double relativeDeg;
        double headingDeg;
        const char* bearing;
    };
    // The rule adds heading and relative bearing, takes off at most one full turn, adds 1 and cuts
    // the fraction. 20.3 + 350 = 370.3 becomes 10.3 and shows 011; 700 becomes 340 and shows 341.
    // -0.5 + 1 = 0.5 shows 000, while -2 ends at -1 and shows dashes, as does a result of four
    // digits.
    const Case cases[] = {
        {359.5, 0, "360"}, {0.2, 0, "001"},   {0, 0, "001"},     {358.9, 0, "359"},
        {359, 0, "360"},   {20.3, 350, "011"}, {10, 349, "360"},   {90, 270.5, "001"},
        {-0.5, 0, "000"},  {700, 0, "341"},    {1358, 0, "999"},   {1359, 0, "---"},   // 1000 after 360
        {-2, 0, "---"},    {1e12, 0, "---"},   {kNaN, 0, "---"},   {kInf, 0, "---"},
        {20, kNaN, "---"}, {-kInf, 0, "---"},
    };
    allStationsReceived();
    // NAV2 and the ADF go to the pointers while the station field stays on NAV1, so one refresh
    // checks the rule for three receivers with the same input.
    selectBearingSource1(2);  // NAV2
    selectBearingSource2(4);  // ADF
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.relativeDeg << " + " << c.headingDeg);
        bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.headingDeg);
        bench().vars().setFloat(VOR1_BEARING_DEGREES, c.relativeDeg);
        bench().vars().setFloat(VOR2_BEARING_DEGREES, c.relativeDeg);
        bench().vars().setFloat(ADF_NEEDLE, c.relativeDeg);
        refresh();
        EXPECT_EQ(text("bearing1Text"), std::string(c.bearing));
        EXPECT_EQ(text("bearing2Text"), std::string(c.bearing));
        EXPECT_EQ(text("navStationText"), "SEA " + std::string(c.bearing));
        EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);  // the station is received
    }
}

TEST_F(Readouts, AddOnGpsBearingRule) {
    struct Case {
        double bearingDeg;
        const char* bearing;
    };
    // Unlike the NAV rule, nothing is added here: the fraction is just cut off, so 45.7 shows 045
    // and 360 shows 000. One turn at most is taken off, which is why 720 shows 360 and 1359.9
    // shows 999, while 1360 leaves four digits and shows dashes.
    const Case cases[] = {
        {359.9, "359"}, {360, "000"},  {0, "000"},    {45.7, "045"},  {719.9, "359"}, {720, "360"},
        {1359.9, "999"}, {1360, "---"}, {-0.5, "000"}, {-1, "---"},    {-400, "---"},  {kNaN, "---"},
        {kInf, "---"},   {3e9, "---"},
    };
    useRxpGps(0, 10, "KSEA");
    advanceNavSource(2);
    selectBearingSource1(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearingDeg);
        rxp.waypointBearingDeg = c.bearingDeg;
        refresh();
        EXPECT_EQ(text("bearing1Text"), std::string(c.bearing));
        EXPECT_EQ(text("navStationText"), "KSEA " + std::string(c.bearing));
    }
}

TEST_F(Readouts, SimulatorGpsBearingRule) {
    struct Case {
        double bearingRad;
        const char* bearing;
    };
    // The value is turned into degrees and one is added before the fraction is cut: 1.0 rad is
    // about 57.3 and shows 058. 6.27 rad is about 359.2, passes 360 once the one is added and
    // shows 000, where the NAV rule would show 360.
    const Case cases[] = {
        {6.27, "000"},  {0, "001"},   {3.14159265, "181"}, {1.0, "058"}, {-0.0174, "000"},
        {-0.04, "---"}, {kNaN, "---"}, {1e10, "---"},
    };
    useFsGps(1);
    bench().vars().setText(GPS_WP_STRING, "KPDX");
    advanceNavSource(2);
    selectBearingSource1(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearingRad);
        bench().vars().setFloat(GPS_WP_BEARING, c.bearingRad);
        refresh();
        EXPECT_EQ(text("bearing1Text"), std::string(c.bearing));
        EXPECT_EQ(text("navStationText"), "KPDX " + std::string(c.bearing));
        EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);
    }
}

// The distance format, fitted to seven characters: the decimal goes first, then the number.
TEST_F(Readouts, DistanceFormatFitsSevenCharacters) {
    struct Case {
        double distanceNm;
        const char* text;
    };
    // The number has four characters in front of the unit. 99.95 would round to 100.0, which needs
    // five, so it is shown as 100 without the decimal. 9999.5 rounds to 10000 and is too long even
    // then, which leaves the dashes. A minus sign takes up a character too: -12.4 turns into -12.
    const Case cases[] = {
        {12.34, "12.3 Nm"}, {5.0, " 5.0 Nm"},  {0, " 0.0 Nm"},    {99.94, "99.9 Nm"},
        {99.95, " 100 Nm"}, {99.99, " 100 Nm"}, {100, " 100 Nm"},  {123.4, " 123 Nm"},
        {9999.4, "9999 Nm"}, {9999.5, "--.- Nm"}, {10000, "--.- Nm"}, {1e300, "--.- Nm"},
        {-1.5, "-1.5 Nm"},  {-9.9, "-9.9 Nm"},  {-12.4, " -12 Nm"}, {-999.4, "-999 Nm"},
        {-1000, "--.- Nm"}, {-1e300, "--.- Nm"}, {kNaN, "--.- Nm"},  {kInf, "--.- Nm"},
        {-1.0, "--.- Nm"},  // the DME's "no distance"
    };
    allStationsReceived();
    useRxpGps(0, 0, "WPT");
    selectBearingSource1(1);  // NAV1 DME
    selectBearingSource2(3);  // add-on GPS
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceNm);
        bench().vars().setFloat(DME1_DISTANCE, c.distanceNm);
        rxp.waypointDistanceNm = c.distanceNm;
        refresh();
        EXPECT_EQ(text("navDistanceText"), c.text);
        EXPECT_EQ(text("bearing1DistanceText"), c.text);
        // The add-on GPS has no special value for a missing distance, so the last row doesn't
        // apply to its field.
        if (c.distanceNm != -1.0) EXPECT_EQ(text("bearing2DistanceText"), c.text);
    }
    rxp.waypointDistanceNm = -1.0;  // only the DME's -1.0 means no distance
    refresh();
    EXPECT_EQ(text("bearing2DistanceText"), "-1.0 Nm");
}

// Blanks and dashes mean different things here. A received station without a distance shows
// dashes, a receiver without a station shows blanks, and GPS mode without a usable GPS shows
// dashes again.
TEST_F(Readouts, NavDistanceFollowsTheSelectedReceiver) {
    allStationsReceived();
    refresh();
    EXPECT_EQ(text("navDistanceText"), "12.3 Nm");
    advanceNavSource(1);
    refresh();
    EXPECT_EQ(text("navDistanceText"), "56.7 Nm");
    bench().vars().setFloat(DME2_DISTANCE, -1.0);
    refresh();
    EXPECT_EQ(text("navDistanceText"), "--.- Nm");
    bench().vars().setFloat(VOR2_SIGNAL_STRENGTH, 0);
    refresh();
    EXPECT_EQ(text("navDistanceText"), "      ");
    advanceNavSource(1);  // GPS, none usable
    refresh();
    EXPECT_EQ(text("navDistanceText"), "--.- Nm");
}

TEST_F(Readouts, SimulatorGpsDistanceIsConvertedFromMetres) {
    struct Case {
        double metres;
        const char* text;
    };
    // A nautical mile is 1852 metres, so 22852 metres come to about 12.34 and show 12.3. The
    // converted number then goes through the same fitting as the other distances: 100 loses its
    // decimal, and a number of five digits turns into dashes.
    const Case cases[] = {
        {185200, " 100 Nm"}, {1852, " 1.0 Nm"}, {22852, "12.3 Nm"}, {18517000, "9999 Nm"},
        {18520000, "--.- Nm"}, {kNaN, "--.- Nm"},
    };
    useFsGps(1);
    advanceNavSource(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        bench().vars().setFloat(GPS_WP_DISTANCE, c.metres);
        refresh();
        EXPECT_EQ(text("navDistanceText"), c.text);
    }
}

TEST_F(Readouts, GpsFieldsNeedAUsableGps) {
    struct Case {
        const char* what;
        bool rxpBlock;
        // This value matters only when rxpBlock is set, as fsValid does only with fsBlock.
        uint32_t rxpActive;
        bool fsBlock;
        uint32_t fsValid;
        const char* station;
        const char* bearing;
        const char* distance;
    };
    // The add-on unit wins merely by being present: even when inactive it keeps the simulator's
    // GPS from being used. Only without its block does the simulator's valid flag decide.
    const Case cases[] = {
        {"no GPS", false, 0, false, 0, "     ---", "---", "--.- Nm"},
        {"add-on active", true, 1, true, 1, "RXP 046", "046", "10.0 Nm"},
        {"add-on present but inactive shuts the simulator GPS out", true, 0, true, 1, "     ---", "---", "--.- Nm"},
        {"simulator GPS", false, 0, true, 1, "SIM 058", "058", " 1.0 Nm"},
        {"simulator GPS without valid data", false, 0, true, 0, "     ---", "---", "--.- Nm"},
    };
    for (const Case& c : cases) {
        // A block registered for one case would still decide the next, so each case starts with a
        // fresh module.
        reload();
        SCOPED_TRACE(c.what);
        if (c.rxpBlock) useRxpGps(46.5, 10, "RXP", c.rxpActive);
        if (c.fsBlock) useFsGps(c.fsValid);
        // The simulator's GPS values are set in every case, even where they must not show. If the
        // wrong unit were chosen, SIM 058 would appear in place of RXP 046 or the dashes.
        bench().vars().setFloat(GPS_WP_BEARING, 1.0);
        bench().vars().setFloat(GPS_WP_DISTANCE, 1852);
        bench().vars().setText(GPS_WP_STRING, "SIM");
        bench().press("NAV");
        bench().press("NAV");
        bench().press("BRG");
        bench().press("BRG");
        bench().press("BRG");  // bearing pointer 1 on GPS
        refresh();
        EXPECT_EQ(bench().element("navStationText").text, c.station);
        EXPECT_EQ(bench().element("bearing1Text").text, c.bearing);
        EXPECT_EQ(bench().element("bearing1DistanceText").text, c.distance);
        EXPECT_EQ(bench().element("navDistanceText").text, c.distance);
        EXPECT_EQ(bench().element("noSignalCross").imageIndex, std::string(c.station) == "     ---" ? 0 : -1);
    }
}

TEST_F(Readouts, GroundSpeedInKnots) {
    struct Case {
        double metresPerSecond;
        const char* text;
    };
    // The speed is converted to knots and its fraction cut off. -0.4 m/s comes to about -0.8 and
    // still shows 0, whereas -1 m/s gives -1 and so dashes. From 1000 knots on, the number no
    // longer fits its three characters.
    const Case cases[] = {
        {52, "101 KT"},   {2, "  3 KT"},   {0, "  0 KT"},     {-0.4, "  0 KT"},  {513.9, "999 KT"},
        {514.5, "--- KT"}, {-1, "--- KT"}, {1e10, "--- KT"}, {1e300, "--- KT"}, {kNaN, "--- KT"},
        {-kInf, "--- KT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metresPerSecond);
        bench().vars().setFloat(GPS_GROUND_SPEED, c.metresPerSecond);
        refresh();
        EXPECT_EQ(text("groundSpeedText"), c.text);
    }
}

// Course truncated; heading bug and heading rounded; three characters or "---".
TEST_F(Readouts, CourseHeadingBugAndHeading) {
    struct Case {
        double degrees;
        const char* truncated;
        const char* rounded;
    };
    // Rounding means adding 0.5 and cutting towards zero, so -5 becomes -4.5 and shows -04.
    // Nothing is wrapped at 360: 359.5 shows 360 in the rounded fields. The minus sign counts as a
    // character, so -100 is too long when cut but fits as -99 when rounded.
    const Case cases[] = {
        {45, "045", "045"},       {359.9, "359", "360"}, {359.5, "359", "360"}, {359.4, "359", "359"},
        {0.49, "000", "000"},     {0.5, "000", "001"},   {-5, "-05", "-04"},     {-99.4, "-99", "-98"},
        {-100, "---", "-99"},     {999.4, "999", "999"}, {999.5, "999", "---"},  {1000, "---", "---"},
        {1e20, "---", "---"},     {kNaN, "---", "---"},  {-kInf, "---", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        bench().vars().setFloat(VOR1_OBI, c.degrees);
        bench().vars().setFloat(AUTOPILOT_HEADING_LOCK_DIR, c.degrees);
        bench().vars().setFloat(PLANE_HEADING_DEGREES_MAGNETIC, c.degrees);
        refresh();
        EXPECT_EQ(text("courseText"), c.truncated);
        EXPECT_EQ(text("headingBugText"), c.rounded);
        EXPECT_EQ(text("headingText"), c.rounded);
    }
}

TEST_F(Readouts, CourseFollowsTheNavSource) {
    // The two courses differ, so the GPS step can tell a return to the NAV1 course from the NAV2
    // course simply left standing.
    bench().vars().setFloat(VOR1_OBI, 123.9);
    bench().vars().setFloat(VOR2_OBI, 234.2);
    refresh();
    EXPECT_EQ(text("courseText"), "123");
    advanceNavSource(1);
    refresh();
    EXPECT_EQ(text("courseText"), "234");
    advanceNavSource(1);  // GPS: the NAV1 course
    refresh();
    EXPECT_EQ(text("courseText"), "123");
}

// ---- idents -------------------------------------------------------------------------------------

TEST_F(Readouts, IdentIsShortenedSoThatTheBearingShows) {
    struct Case {
        const char* ident;  // null: the simulator gives a null pointer
        const char* text;
    };
    // The field holds nine characters: at most five of ident, a blank and three of bearing. A
    // longer ident loses its end so that the bearing stays whole. An empty or null ident still
    // leaves the blank in front.
    const Case cases[] = {
        {"SEA", "SEA 021"},     {"ABCDE", "ABCDE 021"}, {"ABCDEF", "ABCDE 021"},
        {"A VERY LONG STATION NAME", "A VER 021"},      {"", " 021"},           {nullptr, " 021"},
    };
    bench().vars().setFloat(VOR2_SIGNAL_STRENGTH, 1);
    bench().vars().setFloat(VOR2_BEARING_DEGREES, 20);
    advanceNavSource(1);  // NAV2: the ident comes from the field's second source
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident ? c.ident : "(null)");
        if (c.ident) {
            bench().vars().setText(VOR2_IDENTITY, c.ident);
        } else {
            bench().vars().setNullText(VOR2_IDENTITY);
        }
        refresh();
        EXPECT_EQ(text("navStationText"), c.text);
        EXPECT_EQ(bench().element("noSignalCross").imageIndex, -1);
    }
}

// A station text that does not fit its field (here one made two characters shorter) leaves no
// earlier text standing: the no-station text, cut to the field, takes its place.
TEST_F(Readouts, StationTextThatDoesNotFitShowsTheNoStationText) {
    bench().vars().setFloat(VOR1_SIGNAL_STRENGTH, 1);
    bench().vars().setFloat(VOR1_BEARING_DEGREES, 20);
    bench().vars().setText(VOR1_IDENTITY, "SEA");
    refresh();
    // A good text must be standing first; otherwise the loop below couldn't show that it gets
    // replaced.
    ASSERT_EQ(text("navStationText"), "SEA 021");
    ELEMENT_STRING* field = ehsi_test::layer<ELEMENT_STRING>(bench(), "navStationText");
    ASSERT_NE(field, nullptr);
    // Seven characters hold SEA 021 exactly, while KSEA 021 needs eight and ABCDE 021 nine. The
    // no-station text is eight long itself, so it loses its last dash.
    field->maxChars = 7;
    for (const char* ident : {"ABCDE", "KSEA"}) {
        SCOPED_TRACE(ident);
        bench().vars().setText(VOR1_IDENTITY, ident);
        refresh();
        EXPECT_EQ(text("navStationText"), "     --");
    }
    bench().vars().setText(VOR1_IDENTITY, "SEA");
    refresh();
    EXPECT_EQ(text("navStationText"), "SEA 021");
    // The field belongs to the loaded gauge, so its real count is put back before the fixture
    // takes its closing look at the host.
    field->maxChars = 9;
}

// Called before the host has given its buffer, a readout writes nothing and reads nothing, and its
// refresh is not used up: the first call with a buffer refreshes at once.
TEST_F(Readouts, TextCallbacksWithoutABufferDoNothing) {
    // One normal pass gives each field its buffer and a next tick; the loop then calls the
    // callbacks directly, without the host.
    refresh();
    constexpr double kDueTick = 1000000.0;
    for (const char* name : {"cdiScaleText", "navStationText", "bearing1Text", "bearing2Text", "bearing1SourceText",
                             "bearing2SourceText", "bearing1DistanceText", "bearing2DistanceText", "navDistanceText",
                             "groundSpeedText", "courseText", "headingBugText", "headingText"}) {
        SCOPED_TRACE(name);
        ELEMENT_STRING* field = ehsi_test::layer<ELEMENT_STRING>(bench(), name);
        ASSERT_NE(field, nullptr);
        char* buffer = field->text;
        ASSERT_NE(buffer, nullptr);
        const std::string before = buffer;
        // The third source carries the tick. It is written by hand because no pass runs here to
        // fill it in.
        field->sources[2].value.number = kDueTick;
        field->text = nullptr;
        // This count runs on over the host's whole life, so the test compares it before and after
        // the call; the count per pass isn't updated by a direct call.
        const uint64_t lookups = bench().host().lookupCount();
        const double withoutBuffer = field->updateCallback(field);
        EXPECT_EQ(bench().host().lookupCount(), lookups);
        // The host's buffer has to be back in place before the second call, which writes its text
        // there.
        field->text = buffer;
        EXPECT_EQ(std::string(buffer), before);
        // Had the call used up the refresh, it would have returned the due tick plus 3 or 6. A
        // smaller number shows that the old next tick still stands.
        EXPECT_LT(withoutBuffer, kDueTick);
        EXPECT_GT(field->updateCallback(field), kDueTick);  // refreshed now
    }
}

TEST_F(Readouts, NullOrLongWaypointNamesOfBothGpsUnits) {
    // The block holds only a pointer to the name, so the text must outlive each pass that reads
    // it.
    static const char kLong[] = "WAYPOINT-WITH-A-LONG-NAME";
    useRxpGps(45, 10, nullptr);
    advanceNavSource(2);
    refresh();
    EXPECT_EQ(text("navStationText"), " 045");
    rxp.waypointName = kLong;
    refresh();
    EXPECT_EQ(text("navStationText"), "WAYPO 045");

    // The add-on's block would shut the simulator's GPS out, so the module is loaded afresh before
    // the second half.
    reload();
    useFsGps(1);
    advanceNavSource(2);
    bench().vars().setNullText(GPS_WP_STRING);
    bench().vars().setFloat(GPS_WP_BEARING, 0);
    refresh();
    EXPECT_EQ(text("navStationText"), " 001");
    bench().vars().setText(GPS_WP_STRING, kLong);
    refresh();
    EXPECT_EQ(text("navStationText"), "WAYPO 001");
}

// ---- every text fits, whatever the input --------------------------------------------------------

TEST_F(Readouts, HostileInputsInEverySourceNeverOverrunATextField) {
    // The values sit at the edges of number handling: 4294967296 is one past the unsigned 32-bit
    // range, -2147483649 one below the signed range, 99.96 rounds up to a longer number, and
    // 1e-300 is a signal just above zero.
    const double values[] = {kNaN, kInf, -kInf, 1e300, -1e300, 4294967296.0, -2147483649.0, -1.0, 99.96, 1e-300};
    static const char kLong[] = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
    useRxpGps(0, 0, kLong);
    bench().vars().setText(VOR1_IDENTITY, kLong);
    bench().vars().setText(VOR2_IDENTITY, kLong);
    bench().vars().setText(GPS_WP_STRING, kLong);
    const int32_t floatTokens[] = {
        PLANE_HEADING_DEGREES_MAGNETIC, AUTOPILOT_HEADING_LOCK_DIR, GPS_GROUND_SPEED, VOR1_OBI, VOR2_OBI,
        VOR1_SIGNAL_STRENGTH, VOR2_SIGNAL_STRENGTH, ADF_SIGNAL_STRENGTH, VOR1_BEARING_DEGREES,
        VOR2_BEARING_DEGREES, ADF_NEEDLE, DME1_DISTANCE, DME2_DISTANCE, GPS_WP_DISTANCE, GPS_WP_BEARING,
    };
    for (int navStep = 0; navStep < 3; ++navStep) {
        for (int bearingSource = 0; bearingSource < 5; ++bearingSource) {
            for (double value : values) {
                // Signal strengths get the same value as the rest. Negative values and NaN thus
                // take the no-station path, and small positive ones the path with ident and
                // bearing.
                for (int32_t token : floatTokens) bench().vars().setFloat(token, value);
                rxp.waypointBearingDeg = value;
                rxp.waypointDistanceNm = value;
                refresh();
                for (const ReadoutPeriod& readout : kReadouts) {
                    const bench::ElementFrame& e = bench().element(readout.name);
                    EXPECT_FALSE(e.textOverrun) << readout.name << " with " << value;
                    EXPECT_LE(e.text.size(), static_cast<size_t>(e.maxChars)) << readout.name;
                    // A value that can't be shown must still give dashes or blanks. An empty text
                    // would mean that the readout gave up without writing its field.
                    EXPECT_FALSE(e.text.empty()) << readout.name << " with " << value;
                }
            }
            // The same four presses as in the lookup test move both pointers on together, so each
            // source is tried on both pointers in each navigation mode.
            clicks("BRG", 1);
            clicks("SHFT", 1);
            clicks("BRG", 1);
            clicks("SHFT", 1);
        }
        advanceNavSource(1);
    }
}

}  // namespace
