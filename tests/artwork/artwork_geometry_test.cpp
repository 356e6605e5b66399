// Shapes measured on the built bitmaps: the mask discs, the bearing pointers, the compass rose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "artwork_support.h"

namespace artwork {
namespace {

// The centre is in the mask's own pixels: the face point minus the place where the mask lies, so
// 165 - 42 = 123 and 164 - 38 = 126 for the card.
struct DiscCase {
    uint32_t id;
    int centreX, centreY;  // the pixel the disc is centred on
    int diameterPx;
};
void PrintTo(const DiscCase& c, std::ostream* os) { *os << hexId(c.id); }

class MaskDisc : public testing::TestWithParam<DiscCase> {};

// First demands that the bitmap holds two colours only, with no blended edge, then measures the
// disc along the row and the column through its expected centre.
TEST_P(MaskDisc, IsCentredNearBlackOnPureBlack) {
    const DiscCase& c = GetParam();
    const auto& bmp = bitmap(c.id);
    SCOPED_TRACE(hexId(c.id));
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t colour = bmp.rgb(x, y);
            ASSERT_TRUE(colour == kPureBlack || colour == kMaskDisc) << "pixel " << describe(bmp, x, y);
        }
    // The extremes start crossed over: if the row holds no disc pixel, right - left + 1 comes out
    // as minus the width and the size check fails.
    int left = bmp.width, right = -1, top = bmp.height, bottom = -1;
    for (int x = 0; x < bmp.width; ++x)
        if (bmp.rgb(x, c.centreY) == kMaskDisc) left = std::min(left, x), right = std::max(right, x);
    for (int y = 0; y < bmp.height; ++y)
        if (bmp.rgb(c.centreX, y) == kMaskDisc) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_NEAR(right - left + 1, c.diameterPx, 3) << "across";
    EXPECT_NEAR(bottom - top + 1, c.diameterPx, 3) << "down";
    // Dividing by 2.0 keeps half pixels: a disc of even width, such as columns 37 to 218, has its
    // middle at 127.5, which the tolerance accepts for centre 128.
    EXPECT_NEAR((left + right) / 2.0, c.centreX, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, c.centreY, 1.0);
}

// The card's mask lies at 42, 38 and must be centred on the face point 165, 164; the
// deviation bar's lies at 36, 37 and must be centred on 164, 165.
INSTANTIATE_TEST_SUITE_P(Artwork, MaskDisc,
                         testing::Values(DiscCase{0x1011, 165 - 42, 164 - 38, 245},
                                         DiscCase{0x1041, 164 - 36, 165 - 37, 182}),
                         [](const auto& info) { return hexId(info.param.id).substr(2); });

struct PointerCase {
    uint32_t id;
    uint32_t colour;
    int pivotX, pivotY;
    int tailLines;  // parallel lines of the tail
};
void PrintTo(const PointerCase& c, std::ostream* os) { *os << hexId(c.id); }

class BearingPointer : public testing::TestWithParam<PointerCase> {};

// One pass checks the colour and place of each pixel and gathers the extents of head and tail,
// which are judged afterwards. A mirrored pointer fails because the wide chevron then lies in the
// tail region.
TEST_P(BearingPointer, PointsRightWithTheHeadAtTheRightEnd) {
    const PointerCase& c = GetParam();
    const auto& bmp = bitmap(c.id);
    SCOPED_TRACE(hexId(c.id));
    const int kEndPx = 45;  // width of the head and the tail regions
    int leftmost = bmp.width, rightmost = -1;
    int headTop = bmp.height, headBottom = -1, tailTop = bmp.height, tailBottom = -1;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t colour = bmp.rgb(x, y);
            if (colour == kPureBlack) continue;
            // a shade of the pointer's colour, as anti-aliasing over black leaves it
            const double k = std::max({red(colour), green(colour), blue(colour)}) / 255.0;
            // k is the brightness of the pixel, and each channel must be that share of the pure
            // colour. For cyan, 0, 128, 128 gives k = 0.502 and passes, while grey 128, 128, 128
            // fails on red, where 0 is expected. This needs a pointer colour whose brightest
            // channel is 255.
            ASSERT_NEAR(red(colour), k * red(c.colour), 2) << describe(bmp, x, y);
            ASSERT_NEAR(green(colour), k * green(c.colour), 2) << describe(bmp, x, y);
            ASSERT_NEAR(blue(colour), k * blue(c.colour), 2) << describe(bmp, x, y);
            // With the pivot at column 127, columns 67 to 187 must be pure black.
            ASSERT_GT(std::abs(x - c.pivotX), 60) << "the middle must stay open: " << describe(bmp, x, y);
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
            if (x >= bmp.width - kEndPx) headTop = std::min(headTop, y), headBottom = std::max(headBottom, y);
            if (x < kEndPx) tailTop = std::min(tailTop, y), tailBottom = std::max(tailBottom, y);
        }
    EXPECT_LE(leftmost, 4) << "tail at the left end";
    EXPECT_GE(rightmost, bmp.width - 5) << "head at the right end";
    EXPECT_GE(headBottom - headTop, 25) << "the head is a chevron, wide across the pointer";
    EXPECT_LE(tailBottom - tailTop, 12) << "the tail is narrow";
    EXPECT_NEAR((headTop + headBottom) / 2.0, c.pivotY, 1.0) << "head centred on the pivot row";
    EXPECT_NEAR((tailTop + tailBottom) / 2.0, c.pivotY, 1.0) << "tail centred on the pivot row";

    int runs = 0;
    for (int y = 0, inRun = 0; y < bmp.height; ++y) {
        const bool full = bmp.rgb(20, y) == c.colour;
        // Counts the changes to full colour going down column 20. Blended pixels count as gaps, so
        // two lines are told apart by any row between them that is not the exact colour.
        runs += (full && !inRun) ? 1 : 0;
        inRun = full;
    }
    EXPECT_EQ(runs, c.tailLines) << "lines across the tail at x 20";
}

INSTANTIATE_TEST_SUITE_P(Artwork, BearingPointer,
                         testing::Values(PointerCase{0x1050, rgb(0, 255, 255), 127, 21, 1},
                                         PointerCase{0x1060, rgb(255, 0, 255), 120, 21, 2}),
                         [](const auto& info) { return hexId(info.param.id).substr(2); });

// The rose, centred on pixel 127, 127 with outer radius 121.
class CompassRose : public testing::Test {
protected:
    // Pixel 127 covers 127.0 to 128.0, so its middle is 127.5.
    static constexpr double kCentre = 127.5;
    const bench::IndexedBitmap& rose = bitmap(0x1010);

    // Brightest grey level in the 3 x 3 pixels around the point at `radius`, `degrees` clockwise from up.
    int brightestNear(double radius, double degrees, int reach = 1) const {
        const double a = degrees * std::numbers::pi / 180.0;
        // Rows grow downwards, hence the minus before the cosine. At radius 118 and 90 degrees the
        // point is 245.5, 127.5, which lies in pixel 245, 127.
        const int px = static_cast<int>(std::floor(kCentre + radius * std::sin(a)));
        const int py = static_cast<int>(std::floor(kCentre - radius * std::cos(a)));
        int best = 0;
        for (int y = py - reach; y <= py + reach; ++y)
            for (int x = px - reach; x <= px + reach; ++x) best = std::max(best, green(rose.rgb(x, y)));
        return best;
    }
};

TEST_F(CompassRose, TickEveryFiveDegreesLongerEveryTen) {
    for (int k = 0; k < 72; ++k) {
        SCOPED_TRACE("tick at " + std::to_string(5 * k) + " degrees");
        EXPECT_GE(brightestNear(118, 5.0 * k), 160) << "every tick reaches radius 118";
        if (k % 2 == 0)
            EXPECT_GE(brightestNear(111, 5.0 * k), 160) << "a ten-degree tick reaches radius 111";
        else
            EXPECT_LE(brightestNear(111, 5.0 * k), 40) << "a five-degree tick stays short";
    }
}

// The gaps are probed halfway, at 15, 45 degrees and so on, in 7 x 7 pixels; the labels get a
// wider 9 x 9 search, as the strokes of a character need not pass through its middle.
TEST_F(CompassRose, LabelsEveryThirtyDegreesAndNothingBetween) {
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("label at " + std::to_string(30 * k) + " degrees");
        EXPECT_GE(brightestNear(97, 30.0 * k, 4), 200);
        EXPECT_EQ(brightestNear(97, 30.0 * k + 15.0, 3), 0);
    }
}

TEST_F(CompassRose, NothingBeyondTheOuterRadius) {
    for (int y = 0; y < rose.height; ++y) {
        for (int x = 0; x < rose.width; ++x) {
            // Measures from the pixel's middle and leaves one pixel beyond radius 121 for soft
            // edges: on row 127, column 249 is at distance 122 and is not checked, column 250 at
            // 123 must be black.
            if (std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre) > 122.0) {
                ASSERT_EQ(rose.rgb(x, y), kPureBlack) << describe(rose, x, y);
            }
        }
    }
}

}  // namespace
}  // namespace artwork
