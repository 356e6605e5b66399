// The drawing rules per element kind, each shown on a small frame of hand-made bitmaps: where a
// needle, sprite, slider, icon or static image lands, what the mask and the transparent colour
// let through, and that the chain is drawn bottom up with hidden elements left out.
#include <gtest/gtest.h>

#include <cstdio>

#include "bench/render/renderer.h"
#include "render_fixtures.h"

namespace {

using namespace render_fixtures;
using bench::ElementFrame;

// Pixels read as 0xAARRGGBB. The first value, with alpha 0, is what the face holds where nothing
// was drawn, so it differs from painted black, 0xFF000000.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGrey = 0xFF808080;
constexpr int kFacePx = 40;

// Bitmap ids of the fixtures below.
enum : int32_t {
    kNeedleRight = 0x10,    // 9 x 3, a line along the middle row pointing right; pivot 0, 1
    // Textures are two ids apart because the id after each one belongs to its mask: 0x20 goes with
    // 0x21, 0x26 with 0x27. A new texture must leave that gap.
    kArrowTexture = 0x20,   // 16 x 16, a line from the centre to the right (row 8, x 8 to 14)
    kColumnTexture = 0x22,  // 16 x 16, column 8
    kDotTexture = 0x24,     // 16 x 16, pixel 8, 8
    kFullTexture = 0x26,    // 16 x 16, all white; its mask is black on the left half
    kRowTexture = 0x28,     // 16 x 16, row 8
    kSmallSquare = 0x30,    // 2 x 2 white
    kIconRed = 0x40,        // icon images 0x40 red, 0x41 green, 0x42 blue
    kGreyGround = 0x50,     // 40 x 40 grey
    kRedSquare = 0x51,      // 4 x 4
    kGreenSquare = 0x52,    // 4 x 4
    kBlacks = 0x60,         // 3 x 1: pure black, near-black (1, 1, 1), blue 1 (0, 0, 1)
    kWhiteGround = 0x61,    // 40 x 40 white
};

// Built once and shared by the tests below. The shapes are mostly lopsided or one pixel thin, so a
// wrong turn, sign or offset moves white onto a pixel that a probe expects to be clear.
const bench::MemoryBitmapSource& bitmaps() {
    static const bench::MemoryBitmapSource source = [] {
        bench::MemoryBitmapSource s;
        s.add(kNeedleRight, picture({".........", "#########", "........."}));
        std::vector<std::pair<int, int>> arrow, column, row;
        for (int x = 8; x <= 14; ++x) arrow.push_back({x, 8});
        for (int i = 0; i < 16; ++i) {
            column.push_back({8, i});
            row.push_back({i, 8});
        }
        s.add(kArrowTexture, field(16, 16, '.', arrow));
        s.add(kColumnTexture, field(16, 16, '.', column));
        s.add(kDotTexture, field(16, 16, '.', {{8, 8}}));
        s.add(kFullTexture, field(16, 16, '#'));
        s.add(kRowTexture, field(16, 16, '.', row));
        // These masks let everything through, so what the probes see depends on the texture alone.
        for (int32_t texture : {kArrowTexture, kColumnTexture, kDotTexture, kRowTexture}) s.add(texture + 1, field(16, 16, 'k'));
        // Columns 0 to 7 are pure black and hide the picture; columns 8 to 15 are near-black and
        // show it. With the mask at x 12 the picture is hidden from 12 to 19 and shown from 20 to
        // 27. With the mask at x 16 it begins at 24, and still ends at 27, where the texture ends.
        std::vector<std::string> halfMask(16, std::string(8, '.') + std::string(8, 'k'));
        s.add(kFullTexture + 1, picture(halfMask));
        s.add(kSmallSquare, field(2, 2, '#'));
        s.add(kIconRed, field(2, 2, 'r'));
        s.add(kIconRed + 1, field(2, 2, 'g'));
        s.add(kIconRed + 2, field(2, 2, 'u'));
        s.add(kGreyGround, field(kFacePx, kFacePx, 's'));
        s.add(kRedSquare, field(4, 4, 'r'));
        s.add(kGreenSquare, field(4, 4, 'g'));
        s.add(kBlacks, picture({".kb"}));
        s.add(kWhiteGround, field(kFacePx, kFacePx, '#'));
        return s;
    }();
    return source;
}

// One expected pixel in face coordinates. The value includes alpha, so clear and painted black are
// told apart.
struct Probe {
    int x, y;
    uint32_t argb;
};

struct RuleCase {
    const char* name;
    std::vector<ElementFrame> elements;
    std::vector<Probe> probes;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

// Sets both flags together, since element() leaves drawn on and a hidden element is not drawn.
ElementFrame hidden(ElementFrame e) {
    e.hidden = true;
    e.drawn = false;
    return e;
}

constexpr uint32_t T = IMAGE_TRANSPARENT;

// The turn is value times scale, positive being counterclockwise, the opposite of a needle's
// angle. The arrow covers (20, 20) to (26, 20) unturned. At 90 times 1 it runs up column 20, from
// y 19 to 13; at 90 times -1 it runs down column 19, from y 20 to 26.
SpriteAxes turned(double value, double scale) {
    SpriteAxes axes;
    axes.valueRotation = value;
    axes.scaleRotation = scale;
    return axes;
}

// Pivots are pixel corners, not pixel centres, which explains the probes that seem one off. The
// needle's line fills 0 to 9 across and 0 to 1 down from its pivot. At 0 degrees that is y 20, x
// 20 to 28. At -90 it becomes x 20, y 19 to 11; at 90 it becomes x 19, y 20 to 28; at 180 it is y
// 19, x 19 to 11. An angle of -450 is one full turn beyond -90 and gives the same picture.
const std::vector<RuleCase>& ruleCases() {
    // A sprite's shift moves the point looked at, so the picture goes the other way: 10 times -0.4
    // is -4, and column 8 shows at x 24 instead of 20; 4 times 0.5 is 2, and row 8 shows at y 18.
    // The shift follows the turned axes, so with a turn of 90 those 4 pixels lead up, to (20, 15).
    // A slider moves directly: -10 times -0.5 puts it 5 pixels right, from x 10 to x 15.
    static const std::vector<RuleCase> cases = {
        // Needles: the pivot in the bitmap (0, 1) on the face point (20, 20), turned clockwise.
        {"NeedleAtZeroIsDrawnAsItsBitmap", {needle(kNeedleRight, 20, 20, 0, 1, 0, T)},
         {{20, 20, kWhite}, {28, 20, kWhite}, {29, 20, kClear}, {20, 19, kClear}, {20, 21, kClear}}},
        {"NeedlePointingRightAtMinus90PointsUp", {needle(kNeedleRight, 20, 20, 0, 1, -90, T)},
         {{20, 19, kWhite}, {20, 11, kWhite}, {20, 10, kClear}, {24, 20, kClear}, {20, 24, kClear}}},
        {"NeedleAt90PointsDown", {needle(kNeedleRight, 20, 20, 0, 1, 90, T)},
         {{19, 20, kWhite}, {19, 28, kWhite}, {20, 15, kClear}, {24, 20, kClear}}},
        {"NeedleAt180PointsLeft", {needle(kNeedleRight, 20, 20, 0, 1, 180, T)},
         {{19, 19, kWhite}, {11, 19, kWhite}, {24, 20, kClear}}},
        {"NeedleAnglesAreTakenModulo360", {needle(kNeedleRight, 20, 20, 0, 1, -450, T)},
         {{20, 15, kWhite}, {24, 20, kClear}}},
        {"NeedleFarAngleStillTurnsRight", {needle(kNeedleRight, 20, 20, 0, 1, 3600.0 * 1000 - 90, T)},
         {{20, 15, kWhite}, {24, 20, kClear}}},

        // Sprites: mask at (12, 12), texture centre (8, 8) of the 16 x 16 texture on (20, 20).
        {"SpriteUnturnedLaysTextureCentreOnItsPoint", {sprite(kArrowTexture, 12, 12, 20, 20, {})},
         {{20, 20, kWhite}, {26, 20, kWhite}, {27, 20, kClear}, {19, 20, kClear}, {20, 16, kClear}}},
        {"SpriteRotationScale1Turns90CounterClockwise", {sprite(kArrowTexture, 12, 12, 20, 20, turned(90, 1.0))},
         {{20, 19, kWhite}, {20, 14, kWhite}, {24, 20, kClear}, {19, 24, kClear}}},
        {"SpriteRotationScaleMinus1TurnsClockwise", {sprite(kArrowTexture, 12, 12, 20, 20, turned(90, -1.0))},
         {{19, 20, kWhite}, {19, 25, kWhite}, {20, 16, kClear}, {24, 20, kClear}}},
        {"SpriteXScaleMinus04Value10ShowsPicture4PxRight",
         {sprite(kColumnTexture, 12, 12, 20, 20, {.valueX = 10, .scaleX = -0.4})},
         {{24, 14, kWhite}, {24, 25, kWhite}, {20, 20, kClear}, {16, 20, kClear}}},
        {"SpriteYShiftMovesPictureAgainstItsYAxis",
         {sprite(kRowTexture, 12, 12, 20, 20, {.valueY = 4, .scaleY = 0.5})},
         {{14, 18, kWhite}, {25, 18, kWhite}, {20, 20, kClear}, {20, 22, kClear}}},
        {"SpriteShiftRunsAlongItsTurnedAxis",
         {sprite(kDotTexture, 12, 12, 20, 20, {.valueX = 10, .scaleX = -0.4, .valueRotation = 90, .scaleRotation = 1})},
         {{20, 15, kWhite}, {20, 19, kClear}, {24, 20, kClear}, {20, 20, kClear}}},
        {"SpriteTextureScaleEnlargesAboutTheCentre",
         {sprite(kDotTexture, 12, 12, 20, 20, {.textureScaleX = 2.0f, .textureScaleY = 2.0f})},
         {{20, 20, kWhite}, {21, 21, kWhite}, {22, 22, kClear}, {19, 19, kClear}}},
        {"SpriteShowsOnlyWhereItsMaskIsNotPureBlack", {sprite(kFullTexture, 12, 12, 20, 20, {})},
         {{13, 20, kClear}, {19, 20, kClear}, {20, 20, kWhite}, {27, 27, kWhite}, {28, 20, kClear}}},
        {"SpriteMaskLiesAtThePositionNotAtTheCentre", {sprite(kFullTexture, 16, 12, 20, 20, {})},
         {{23, 20, kClear}, {24, 20, kWhite}, {27, 20, kWhite}, {28, 20, kClear}}},

        // Sliders: top-left at the position moved by value times scale.
        {"SliderScaleMinus05ValueMinus10Moves5PxRight", {slider(kSmallSquare, 10, 10, -10, -0.5)},
         {{15, 10, kWhite}, {16, 11, kWhite}, {14, 10, kClear}, {10, 10, kClear}, {17, 10, kClear}}},
        {"SliderValue0StaysAtItsPosition", {slider(kSmallSquare, 10, 10, 0, -0.5, 0, 2.0)},
         {{10, 10, kWhite}, {11, 11, kWhite}, {12, 10, kClear}, {10, 12, kClear}}},
        {"SliderYMovesDown", {slider(kSmallSquare, 10, 10, 0, 0, 3, 2.0)},
         {{10, 16, kWhite}, {11, 17, kWhite}, {10, 15, kClear}, {10, 10, kClear}}},

        {"StaticImageTopLeftAtItsPosition", {staticImage(kSmallSquare, 5, 7)},
         {{5, 7, kWhite}, {6, 8, kWhite}, {4, 7, kClear}, {5, 6, kClear}, {7, 7, kClear}}},

        // Icons: image k is the bitmap first + k; -1 shows nothing.
        {"IconIndex0DrawsTheFirstImage", {icon(kIconRed, 5, 5, 3, 0)}, {{5, 5, kRed}, {6, 6, kRed}}},
        {"IconLastIndexDrawsTheLastImage", {icon(kIconRed, 5, 5, 3, 2)}, {{5, 5, kBlue}, {6, 6, kBlue}}},
        {"IconAtMinus1DrawsNothing", {icon(kIconRed, 5, 5, 3, -1)}, {{5, 5, kClear}, {6, 6, kClear}}},

        // The chain, bottom up.
        {"LaterElementsDrawOverEarlierOnes", {staticImage(kRedSquare, 10, 10), staticImage(kGreenSquare, 12, 12)},
         {{10, 10, kRed}, {12, 12, kGreen}, {15, 15, kGreen}, {13, 11, kRed}}},
        {"HiddenElementMidChainLeavesTheOnesAboveDrawn",
         {staticImage(kGreyGround, 0, 0), hidden(staticImage(kRedSquare, 10, 10)), staticImage(kGreenSquare, 12, 12)},
         {{10, 10, kGrey}, {11, 11, kGrey}, {12, 12, kGreen}, {0, 0, kGrey}}},

        // The transparent colour is pure black only.
        {"TransparentKeysOutOnlyPureBlack", {staticImage(kWhiteGround, 0, 0), staticImage(kBlacks, 5, 5, T)},
         {{5, 5, kWhite}, {6, 5, 0xFF010101}, {7, 5, 0xFF000001}}},
        {"WithoutTransparentPureBlackIsPainted", {staticImage(kWhiteGround, 0, 0), staticImage(kBlacks, 5, 5)},
         {{5, 5, 0xFF000000}, {6, 5, 0xFF010101}, {7, 5, 0xFF000001}}},
    };
    return cases;
}

class DrawingRule : public testing::TestWithParam<RuleCase> {};

std::string hex(uint32_t argb) {
    // The text takes 10 characters and its ending zero, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// Drawn at the default scale, so a probe's coordinates are image coordinates too. Each probe is
// checked even after one fails, and together they show which way a shape went wrong.
TEST_P(DrawingRule, PixelsLandWhereTheRuleSays) {
    const RuleCase& c = GetParam();
    const bench::Image image = bench::renderFrame(frameOf(c.elements), bitmaps(), kFacePx, kFacePx);
    for (const Probe& probe : c.probes) {
        // Comparing as text makes a failure print the colours in hex rather than as long decimal
        // numbers.
        EXPECT_EQ(hex(image.argb(probe.x, probe.y)), hex(probe.argb)) << "at " << probe.x << ", " << probe.y;
    }
}

// The names of the cases become test names, so they must stay unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(renderKinds, DrawingRule, testing::ValuesIn(ruleCases()),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Pixels that are neither fully covered nor clear, or of a colour between black and white.
int blendedPixels(const bench::Image& image) {
    int blended = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t p = image.argb(x, y);
            // Red stands for all three channels, which is enough for black and white pictures,
            // where the channels are equal. On a grey ground every pixel would count as blended,
            // so this is no use for frames that contain one.
            const bool hard = (alpha(p) == 0 || alpha(p) == 255) && (red(p) == 0 || red(p) == 255);
            if (!hard) ++blended;
        }
    }
    return blended;
}

// The angles avoid multiples of 90, at which the bitmap's pixels would fall squarely on the face's
// pixels and leave nothing to smooth.
TEST(renderFiltering, TurnedBitmapIsSmoothOnlyWithTheBilinearFlag) {
    for (double angle : {30.0, -45.0, 100.0}) {
        SCOPED_TRACE(angle);
        const bench::Image nearest =
            bench::renderFrame(frameOf({needle(kNeedleRight, 20, 20, 0, 1, angle)}), bitmaps(), kFacePx, kFacePx);
        const bench::Image smooth = bench::renderFrame(
            frameOf({needle(kNeedleRight, 20, 20, 0, 1, angle, IMAGE_BILINEAR_COLOR)}), bitmaps(), kFacePx, kFacePx);
        // Without the flag each face pixel takes one whole bitmap pixel or stays clear, at the
        // edges too, so not one blend is allowed.
        EXPECT_EQ(blendedPixels(nearest), 0);
        // The exact number of blended pixels depends on the angle and the filter, so the test asks
        // for more than a few, not for a fixed count.
        EXPECT_GT(blendedPixels(smooth), 5);
    }
}

// Even with the flag set, pixels that line up one to one must be copied unchanged. The white probe
// makes sure the needle was drawn at all, since an empty image would have no blended pixels
// either.
TEST(renderFiltering, BilinearDoesNotBlurAnUnturnedBitmap) {
    const bench::Image image = bench::renderFrame(
        frameOf({needle(kNeedleRight, 20, 20, 0, 1, 0, IMAGE_BILINEAR_COLOR | T)}), bitmaps(), kFacePx, kFacePx);
    EXPECT_EQ(blendedPixels(image), 0);
    EXPECT_EQ(image.argb(24, 20), kWhite);
}

// Doubling works out exactly because everything here lies on whole face pixels: the slider moves
// by 5, the needle turns by a quarter and no element asks for smoothing. A shift of half a pixel
// would show finer detail at scale 2 and break the comparison.
TEST(renderScale, TwiceTheScaleDrawsEveryFacePixelAsTwoByTwo) {
    const bench::Frame frame = frameOf({staticImage(kGreyGround, 0, 0), needle(kNeedleRight, 20, 20, 0, 1, -90, T),
                                        slider(kSmallSquare, 10, 10, -10, -0.5), icon(kIconRed, 30, 30, 3, 1)});
    const bench::Image one = bench::renderFrame(frame, bitmaps(), kFacePx, kFacePx);
    const bench::Image two = bench::renderFrame(frame, bitmaps(), kFacePx, kFacePx, {.scale = 2.0});
    ASSERT_EQ(two.width(), 2 * kFacePx);
    ASSERT_EQ(two.height(), 2 * kFacePx);
    int mismatches = 0;
    for (int y = 0; y < kFacePx; ++y) {
        for (int x = 0; x < kFacePx; ++x) {
            // Face pixel (15, 10) must fill the block from (30, 20) to (31, 21) in the larger
            // image.
            for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                // Mismatches are counted and checked once at the end, since a drawing off by one
                // pixel could otherwise print thousands of messages from the 6400 comparisons.
                if (two.argb(2 * x + dx, 2 * y + dy) != one.argb(x, y)) ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The face size is passed in whole pixels and scaled afterwards: 49 times 1.5 is 73.5 and becomes
// 74, so the last half pixel is not cut off, while 22 times 1.5 is exactly 33 and gains nothing.
TEST(renderScale, FractionalScaleRoundsTheSidesUp) {
    const bench::Image image =
        bench::renderFrame(frameOf({staticImage(kSmallSquare, 0, 0)}), bitmaps(), 49, 22, {.scale = 1.5});
    EXPECT_EQ(image.width(), 74);
    EXPECT_EQ(image.height(), 33);
}

}  // namespace
