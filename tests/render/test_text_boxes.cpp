// String elements: the box filled with the background colour, the text in the text colour at the
// largest size that fits, placed by the DrawText flags, and the fonts that stand in for faces
// this system lacks.
#include <gtest/gtest.h>

#include "bench/render/renderer.h"
#include "bench/render/text_box.h"
#include "render_fixtures.h"

namespace {

using namespace render_fixtures;

// Every box the tests draw ends inside this 60 px square, the widest at x 55, so no result depends
// on clipping at the edge of the face.
constexpr int kFacePx = 60;
// White and the greys read the same in either byte order, so only the orange text can show a swap
// of red and blue.
constexpr uint32_t kWhiteText = 0x00FFFFFF;
constexpr uint32_t kOrangeText = 0x000080FF;  // COLORREF: red 255, green 128, blue 0
// Its three channels add up to 48, far below the 300 that bright() asks for, so the background
// never counts as ink.
constexpr uint32_t kDarkGrey = 0x00101010;
constexpr uint32_t kBlack = 0x00000000;

const bench::MemoryBitmapSource& noBitmaps() {
    static const bench::MemoryBitmapSource source;
    return source;
}

// The element is the only one in its frame, so whatever the picture holds comes from this one text
// box. Pixels that it leaves alone stay 0, fully transparent.
bench::Image draw(const bench::ElementFrame& e, const bench::RenderOptions& options = {}) {
    return bench::renderFrame(frameOf({e}), noBitmaps(), kFacePx, kFacePx, options);
}

// Ink: clearly brighter than the dark background.
bool bright(uint32_t p) { return red(p) + green(p) + blue(p) > 3 * 100; }

TEST(renderTextBox, BoxIsFilledWithTheBackgroundAndNothingOutsideIsTouched) {
    const bench::Image image = draw(text(10, 20, 40, 16, "090", kWhiteText, kDarkGrey));
    // The box covers x 10 to 49 and y 20 to 35. These two opposite corners lie clear of the glyphs
    // and must hold the exact grey, made opaque.
    EXPECT_EQ(image.argb(10, 20), 0xFF101010u);
    EXPECT_EQ(image.argb(49, 35), 0xFF101010u);
    for (int y = 0; y < kFacePx; ++y) {
        for (int x = 0; x < kFacePx; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 36;
            if (!inside) ASSERT_EQ(image.argb(x, y), 0u) << "at " << x << ", " << y;
            // Only the alpha is checked inside, because glyph pixels may have any mix of the two
            // colours.
            if (inside) ASSERT_EQ(alpha(image.argb(x, y)), 255) << "at " << x << ", " << y;
        }
    }
}

TEST(renderTextBox, ColoursAreColorrefBlueGreenRed) {
    const bench::Image image = draw(text(10, 20, 45, 20, "888", kOrangeText, kDarkGrey));
    int orange = 0;
    for (int y = 20; y < 40; ++y) {
        for (int x = 10; x < 55; ++x) {
            const uint32_t p = image.argb(x, y);
            // The green range is 8 either side of 128. Blended glyph edges fall outside these
            // limits, so only pixels almost wholly covered by a stroke are counted.
            if (red(p) >= 250 && green(p) >= 120 && green(p) <= 136 && blue(p) <= 20) ++orange;
            // Blue is 0 in the text and 16 in the background, so no blend of the two can exceed
            // 16. With red and blue swapped, the strokes would come out near 255.
            EXPECT_LE(blue(p), 16) << "no blue in orange text or dark grey, at " << x << ", " << y;
        }
    }
    EXPECT_GT(orange, 10);
}

struct Placement {
    const char* name;
    uint32_t flags;
    const char* content;
    double expectCentreX;  // of the ink, in the 40 x 20 box at 10, 20; <0: not checked
    double expectCentreY;
    int maxLeftGap;        // ink starts at most this far from the box's left edge; <0: not checked
    // Measured from the box's top edge; negative means not checked, as for the left gap.
    int maxTopGap;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }

class TextPlacement : public testing::TestWithParam<Placement> {};

TEST_P(TextPlacement, InkSitsWhereTheFlagsPutIt) {
    const Placement& p = GetParam();
    const bench::Image image = draw(text(10, 20, 40, 20, p.content, kWhiteText, kBlack, p.flags));
    const InkBox ink = inkBox(image, 10, 20, 40, 20, bright);
    // Stops here when nothing was drawn, since the position of an empty ink box means nothing.
    ASSERT_FALSE(ink.empty());
    // The box's middle is 10 + 40 / 2 = 30 across and 20 + 20 / 2 = 30 down. The 1.5 px leave room
    // for the uneven shape of the glyphs.
    if (p.expectCentreX >= 0) EXPECT_NEAR(ink.centreX(), p.expectCentreX, 1.5);
    if (p.expectCentreY >= 0) EXPECT_NEAR(ink.centreY(), p.expectCentreY, 1.5);
    if (p.maxLeftGap >= 0) EXPECT_LE(ink.left - 10, p.maxLeftGap);
    if (p.maxTopGap >= 0) EXPECT_LE(ink.top - 20, p.maxTopGap);
}

// The flags are DrawText's: 0x01 centres across, 0x04 centres down and 0x20 asks for a single
// line, so 0x25 is all three. In the last row 0x05 lacks the single-line flag, the vertical
// centring is ignored, and the ink must start within 6 px of the top.
INSTANTIATE_TEST_SUITE_P(renderDrawTextFlags, TextPlacement,
    testing::Values(Placement{"CentredOnOneLine", 0x25, "1", 30.0, 30.0, -1, -1},
                    Placement{"CentredWideText", 0x25, "1.5", 30.0, 30.0, -1, -1},
                    Placement{"LeftAndTop", 0x20, "1", -1, -1, 4, 6},
                    Placement{"CentredAcrossAtTheTop", 0x21, "1", 30.0, -1, -1, 6},
                    Placement{"VCenterNeedsSingleLine", 0x05, "1", 30.0, -1, -1, 6}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(renderTextBox, RightAlignedTextEndsAtTheRightEdge) {
    const bench::Image image = draw(text(10, 20, 40, 20, "1", kWhiteText, kBlack, 0x22));
    const InkBox ink = inkBox(image, 10, 20, 40, 20, bright);
    ASSERT_FALSE(ink.empty());
    // 0x22 is right alignment on a single line. The last column of the box is 49, so up to four
    // empty columns are allowed beside the digit.
    EXPECT_GE(ink.right, 45);
}

TEST(renderTextBox, TextTakesTheLargestSizeThatFitsTheHeight) {
    const bench::Image image = draw(text(10, 20, 40, 16, "888", kWhiteText, kBlack));
    const InkBox ink = inkBox(image, 10, 20, 40, 16, bright);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.height(), 9) << "digits should fill well over half of a 16 px box";
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, 35);
}

TEST(renderTextBox, LongTextShrinksToFitTheWidthInsteadOfBeingCut) {
    const bench::Image shortText = draw(text(5, 20, 50, 16, "88", kWhiteText, kBlack));
    const bench::Image longText = draw(text(5, 20, 50, 16, "8888888888", kWhiteText, kBlack));
    const InkBox small = inkBox(longText, 5, 20, 50, 16, bright);
    const InkBox large = inkBox(shortText, 5, 20, 50, 16, bright);
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    // Both texts get the same 50 x 16 box. Two digits are limited by its height, but ten have only
    // 5 px each across, so the size must drop to fit the width.
    EXPECT_LT(small.height(), large.height() * 0.75);
    EXPECT_GE(small.width(), 40) << "the shrunk text still spans the box";
    EXPECT_GE(small.left, 5);
    EXPECT_LE(small.right, 54);
}

TEST(renderTextBox, LinesBreakAtLineFeedsWithoutSingleLine) {
    const bench::Image image = draw(text(10, 10, 40, 40, "1\n1", kWhiteText, kBlack, 0x01));
    // The 40 px high box is searched as two halves, y 10 to 29 and y 30 to 49; with one digit on
    // each line, both must hold ink.
    const InkBox upper = inkBox(image, 10, 10, 40, 20, bright);
    const InkBox lower = inkBox(image, 10, 30, 40, 20, bright);
    EXPECT_FALSE(upper.empty());
    EXPECT_FALSE(lower.empty());
}

TEST(renderTextBox, EmptyTextLeavesTheBackgroundOnly) {
    const bench::Image image = draw(text(10, 20, 40, 16, "", kWhiteText, kDarkGrey));
    // The search covers the whole face and not just the box, so stray ink beside it would fail
    // too.
    EXPECT_TRUE(inkBox(image, 0, 0, kFacePx, kFacePx, bright).empty());
    EXPECT_EQ(image.argb(30, 28), 0xFF101010u);
}

TEST(renderTextBox, TextScalesWithTheOutput) {
    const bench::ElementFrame e = text(10, 20, 40, 16, "888", kWhiteText, kBlack);
    const InkBox one = inkBox(draw(e), 10, 20, 40, 16, bright);
    // At scale 2 the box at 10, 20 of 40 x 16 lands at 20, 40 with 80 x 32, so the search area is
    // doubled as well.
    const InkBox two = inkBox(draw(e, {.scale = 2.0}), 20, 40, 80, 32, bright);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NEAR(two.height(), 2 * one.height(), 2.0);
    EXPECT_NEAR(two.centreX(), 2 * one.centreX(), 2.0);
}

TEST(renderTextLines, WindowsBytesBecomeUtf8AndControlsAreDropped) {
    // In Windows-1252, B0 is the degree sign and 80 the euro sign, which take two and three bytes
    // in UTF-8; the 01 is dropped. The literal is split before B because a hex escape would
    // otherwise swallow that letter as another digit.
    EXPECT_EQ(bench::textLines("A\xB0\x80\x01" "B", true), std::vector<std::string>{"A\xC2\xB0\xE2\x82\xAC" "B"});
    // Windows-1252 assigns no character to 81, so a question mark takes its place.
    EXPECT_EQ(bench::textLines("\x81", true), std::vector<std::string>{"?"});
    EXPECT_EQ(bench::textLines("a\tb", true), std::vector<std::string>{"a b"});
    // On a single line both the carriage return and the line feed vanish without leaving a space,
    // unlike the tab above. Without single line, the pair makes one break, not two.
    EXPECT_EQ(bench::textLines("a\r\nb", true), std::vector<std::string>{"ab"});
    EXPECT_EQ(bench::textLines("a\r\nb", false), (std::vector<std::string>{"a", "b"}));
}

TEST(renderFonts, MissingFacesGetTheirFixedStandIns) {
    bench::FontBook fonts;
    const bench::FontChoice& glass = fonts.choose("GLASS GAUGE", 400);
    EXPECT_TRUE(glass.substituted);
    EXPECT_EQ(glass.family, "DejaVu Sans Mono");
    EXPECT_NE(glass.style.find("Bold"), std::string::npos) << glass.style;

    const bench::FontChoice& courier = fonts.choose("Courier New", 400);
    EXPECT_TRUE(courier.substituted);
    EXPECT_EQ(courier.family, "DejaVu Sans Mono");
    EXPECT_EQ(courier.style.find("Bold"), std::string::npos) << courier.style;

    const bench::FontChoice& unnamed = fonts.choose("", 0);
    EXPECT_TRUE(unnamed.substituted);
    EXPECT_EQ(unnamed.family, "DejaVu Sans");
}

TEST(renderFonts, AFacePresentIsUsedWithItsWeight) {
    bench::FontBook fonts;
    const bench::FontChoice& bold = fonts.choose("dejavu sans", 700);
    EXPECT_FALSE(bold.substituted);
    EXPECT_EQ(bold.family, "DejaVu Sans");
    EXPECT_NE(bold.style.find("Bold"), std::string::npos) << bold.style;
    EXPECT_EQ(fonts.choices().size(), 1u);
}

}  // namespace
