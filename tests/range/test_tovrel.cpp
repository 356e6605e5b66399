// The "Tovrel" gauge through the bench with the real module loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "support/gauge_bench.h"

using testing_support::GaugeBench;

namespace {

// Colours carry red in the lowest byte, hence 0x000000FF for red.
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kRed = 0x000000FF;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Inputs for one pass and the reading they must give. Units are mixed as the variables have them:
// the aircraft's altitude in metres, the selected one in feet.
struct RangeCase {
    const char* what;
    double altitudeM;
    double selectedFt;
    double groundSpeedMps;
    double verticalSpeedRaw;  // token 65: metres per second times 256
    const char* text;
    uint32_t color;
};

// Keeps one gauge for the whole test, so what it remembers between passes can be seen.
class TovrelTest : public ::testing::Test {
protected:
    GaugeBench bench{"tovrel", testing_support::tovrelElementNames()};

    // Sets the four inputs, runs one pass and returns the text element of that pass. It is a
    // reference into the bench, so check it before asking for the next reading.
    const bench::ElementFrame& reading(double altitudeM, double selectedFt, double groundSpeedMps, double vsRaw) {
        bench.vars().setFloat(PLANE_ALTITUDE, altitudeM);
        bench.vars().setFloat(AUTOPILOT_ALTITUDE_LOCK_VAR, selectedFt);
        bench.vars().setFloat(GPS_GROUND_SPEED, groundSpeedMps);
        bench.vars().setFloat(VERTICAL_SPEED, vsRaw);
        bench.pass();
        return bench.element("rangeText");
    }
};

TEST(Tovrel, ReadingsFollowTheRangeRules) {
    // The range is the height to go, divided by the vertical speed and multiplied by the ground
    // speed, in nautical miles. First case: 10000 ft is 3048 m, 1280 / 256 is 5 m/s, so 609.6 s at
    // 100 m/s make 60960 m, and divided by 1852 that is 32.92. In the sixth case 3350 ft is
    // 1021.08 m, only 21.08 m away, so no range is shown.
    const RangeCase cases[] = {
        {"climb towards 10000 ft", 0, 10000, 100, 1280, "32.92", kWhite},
        {"descent towards 5000 ft", 3048, 5000, 120, -1280, "19.75", kWhite},
        {"climbing away from a lower selection", 3048, 5000, 120, 1280, "---.--", kWhite},
        {"level: vertical speed just under 0.5 m/s", 0, 10000, 100, 127.9, "---.--", kWhite},
        {"vertical speed of exactly 0.5 m/s counts", 0, 10000, 100, 128, "329.16", kWhite},
        {"within 30 m of the selection", 1000, 3350, 100, 1280, "---.--", kWhite},
        {"ground speed just under 50 m/s", 0, 10000, 49.9, 1280, "---.--", kWhite},
        {"ground speed of exactly 50 m/s counts", 0, 10000, 50, 1280, "16.46", kWhite},
        {"selected altitude below, descending", 3000, 0, 100, -2560, "16.20", kWhite},
    };
    for (const RangeCase& c : cases) {
        // A new gauge for each case, since the text colour carries over from one pass to the next
        // and would make the cases depend on their order.
        GaugeBench fresh{"tovrel", testing_support::tovrelElementNames()};
        fresh.vars().setFloat(PLANE_ALTITUDE, c.altitudeM);
        fresh.vars().setFloat(AUTOPILOT_ALTITUDE_LOCK_VAR, c.selectedFt);
        fresh.vars().setFloat(GPS_GROUND_SPEED, c.groundSpeedMps);
        fresh.vars().setFloat(VERTICAL_SPEED, c.verticalSpeedRaw);
        fresh.pass();
        const bench::ElementFrame& text = fresh.element("rangeText");
        EXPECT_EQ(text.text, c.text) << c.what;
        EXPECT_EQ(text.textColor, c.color) << c.what;
        EXPECT_TRUE(fresh.host().problems().empty()) << c.what;
    }
}

TEST_F(TovrelTest, ReturnsTheShownDistanceOrZero) {
    // The returned number is not rounded to the two decimals of the text, hence the comparison
    // with 32.9158; without a range it is exactly 0.
    EXPECT_NEAR(reading(0, 10000, 100, 1280).stringValue, 32.9158, 1e-3);
    EXPECT_EQ(reading(0, 10000, 100, 0).stringValue, 0.0);
}

TEST_F(TovrelTest, LongRangeIsCappedInRedAndTheColourOutlivesTheNoRangeText) {
    // 9144 m at 0.5 m/s take 18288 s, which at 250 m/s is about 2469 nm, well over the 999.99 that
    // fits the text.
    const bench::ElementFrame& capped = reading(0, 30000, 250, 128);
    EXPECT_EQ(capped.text, "999.99");
    EXPECT_EQ(capped.textColor, kRed);
    EXPECT_DOUBLE_EQ(capped.stringValue, 999.99);

    // With no vertical speed there is no range, and the colour stays as the capped reading left
    // it. The next valid range sets it to white again.
    const bench::ElementFrame& level = reading(0, 30000, 250, 0);
    EXPECT_EQ(level.text, "---.--");
    EXPECT_EQ(level.textColor, kRed);

    const bench::ElementFrame& back = reading(0, 10000, 100, 1280);
    EXPECT_EQ(back.text, "32.92");
    EXPECT_EQ(back.textColor, kWhite);
}

TEST_F(TovrelTest, ARangeOfExactly999_99StaysWhite) {
    // 999.99 nm = 1851981.48 m; at 100 m/s ground speed and 1 m/s climb that is 18519.8148 m to climb.
    const double climbM = 999.99 / 0.0005399568034557236 / 100.0;
    // The height is turned back into feet for the selected altitude. The cap turns the text red
    // only above 999.99, so the limit itself must stay white.
    const bench::ElementFrame& text = reading(0, climbM / 0.3047999902464003, 100, 256);
    EXPECT_EQ(text.text, "999.99");
    EXPECT_EQ(text.textColor, kWhite);
}

TEST_F(TovrelTest, NonFiniteInputsShowNoRangeAndHugeOnesStayWithinSixCharacters) {
    // Each of the four inputs is NaN once and infinite once, with the others at ordinary values.
    const double nonFinite[][4] = {
        {kNaN, 10000, 100, 1280}, {0, kNaN, 100, 1280},   {0, 10000, kNaN, 1280}, {0, 10000, 100, kNaN},
        {0, kInf, 100, 1280},     {0, 10000, kInf, 1280}, {0, 10000, 100, kInf},  {-kInf, 10000, 100, 1280},
    };
    for (const auto& in : nonFinite) {
        const bench::ElementFrame& text = reading(in[0], in[1], in[2], in[3]);
        EXPECT_EQ(text.text, "---.--");
        EXPECT_EQ(text.stringValue, 0.0);
    }
    // Large but finite inputs still count as a range. In the last row the huge values cancel:
    // 0.3048e300 m at 1e300 / 256 m/s take about 78 s, and at 100 m/s that is 4.21 nm.
    const double huge[][4] = {{0, 1e300, 1e300, 256}, {0, 1e308, 100, 256}, {0, -1e300, 100, -1e300}};
    const char* shown[] = {"999.99", "999.99", "4.21"};
    for (size_t i = 0; i < std::size(huge); ++i) {
        const bench::ElementFrame& text = reading(huge[i][0], huge[i][1], huge[i][2], huge[i][3]);
        EXPECT_EQ(text.text, shown[i]);
        EXPECT_FALSE(text.textOverrun);
    }
    EXPECT_TRUE(bench.host().problems().empty());
}

TEST_F(TovrelTest, ReadsItsFourVariablesOnEveryCall) {
    reading(0, 10000, 100, 1280);
    EXPECT_EQ(bench.element("rangeText").lookups, 4);
    bench.pass();
    // Four again, not eight: the count covers one pass, and the gauge looks its variables up anew
    // though nothing has changed.
    EXPECT_EQ(bench.element("rangeText").lookups, 4);
}

TEST(Tovrel, FailuresHideTheTextButNeverTheFrame) {
    for (int32_t key : {FAIL_SYSTEM_ELECTRICAL_PANELS, FAIL_SYSTEM_ELECTRICAL_AVIONICS}) {
        GaugeBench fresh{"tovrel", testing_support::tovrelElementNames()};
        fresh.host().setFailure(key, true);
        fresh.pass();
        EXPECT_FALSE(fresh.element("rangeText").drawn) << key;
        EXPECT_TRUE(fresh.element("rangeFrame").drawn) << key;
    }
    GaugeBench other{"tovrel", testing_support::tovrelElementNames()};
    // The opposite case: a failure set on the host hides the text only if its key is in the
    // element's own list.
    other.host().setFailure(7, true);  // a failure that is not in the list
    other.pass();
    EXPECT_TRUE(other.element("rangeText").drawn);
}

}  // namespace
