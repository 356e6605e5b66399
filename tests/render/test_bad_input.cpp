// What a module or a file can get wrong never brings the renderer down: values that are not
// numbers or absurdly large, impossible boxes and texts, missing or broken bitmaps and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "bench/render/renderer.h"
#include "render_fixtures.h"
#include "support/test_folder.h"

namespace {

using namespace render_fixtures;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kFacePx = 32;

// kTexture + 1 is taken as well, by the texture's mask, while kSquare + 1 must stay free: the
// MissingSpriteMask case relies on there being no bitmap 0x31.
enum : int32_t { kSquare = 0x30, kTexture = 0x20, kBadIndex = 0x70, kShortPixels = 0x72 };

const bench::MemoryBitmapSource& bitmaps() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid and all tests draw from the same unchanged bitmaps.
    static const bench::MemoryBitmapSource source = [] {
        bench::MemoryBitmapSource s;
        s.add(kSquare, field(2, 2, '#'));
        s.add(kTexture, field(16, 16, '#'));
        // A sprite takes its mask from the id after its texture's, here 0x21 for 0x20.
        s.add(kTexture + 1, field(16, 16, 'k'));
        bench::IndexedBitmap badIndex = field(2, 2, '#');
        // Only the last of the four pixels is bad, so looking at the first pixel alone would not
        // find it.
        badIndex.pixels[3] = 200;
        s.add(kBadIndex, badIndex);
        bench::IndexedBitmap shortPixels = field(4, 4, '#');
        // The bitmap still claims 4 x 4, which needs 16 pixels, but holds 5.
        shortPixels.pixels.resize(5);
        s.add(kShortPixels, shortPixels);
        return s;
    }();
    return source;
}

// Counts only pixels with alpha 255; a partly transparent pixel is not counted.
int opaquePixels(const bench::Image& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += alpha(image.argb(x, y)) == 255;
    return count;
}

// One element with something odd in it. expectSkipped is 0 where the renderer must cope without
// leaving the element out, and 1 where it must leave it out and say so.
struct OddCase {
    const char* name;
    bench::ElementFrame element;
    int expectSkipped;  // notes about elements left out
};

// GoogleTest finds this function through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const OddCase& c, std::ostream* out) { *out << c.name; }

// The box covers columns 2 to 29 and rows 2 to 11 of the face; OverLongTextStaysInsideItsBox has
// these edges written out as 30 and 12, so the two must change together.
bench::ElementFrame withText(std::string content) { return text(2, 2, 28, 10, content, 0x00FFFFFF, 0); }

bench::ElementFrame withBox(int w, int h) { return text(2, 2, w, h, "123", 0x00FFFFFF, 0); }

const std::vector<OddCase>& oddCases() {
    // The line runs between values that are not finite and values that are merely huge: NaN and
    // infinity leave the element out with a note, while 1e300 is accepted without one. A texture
    // scale of zero is refused like NaN. Odd texts and boxes, even empty or negative ones, give no
    // note.
    static const std::vector<OddCase> cases = {
        {"NeedleAngleNaN", needle(kSquare, 10, 10, 0, 0, kNaN), 1},
        {"NeedleAngleInfinite", needle(kSquare, 10, 10, 0, 0, -kInf), 1},
        {"NeedleAngleHuge", needle(kSquare, 10, 10, 0, 0, 1e300), 0},
        {"SliderValueNaN", slider(kSquare, 10, 10, kNaN, 1.0), 1},
        {"SliderValueInfinite", slider(kSquare, 10, 10, 0, 0, kInf, 1.0), 1},
        {"SliderValueHuge", slider(kSquare, 10, 10, 1e12, 1.0, -1e300, 1.0), 0},
        {"SpriteRotationNaN", sprite(kTexture, 0, 0, 8, 8, {.valueRotation = kNaN, .scaleRotation = 1}), 1},
        {"SpriteShiftHuge", sprite(kTexture, 0, 0, 8, 8, {.valueX = 1e300, .scaleX = 1}), 0},
        {"SpriteTextureScaleZero", sprite(kTexture, 0, 0, 8, 8, {.textureScaleX = 0.0f}), 1},
        {"SpriteTextureScaleNaN", sprite(kTexture, 0, 0, 8, 8, {.textureScaleY = std::nanf("")}), 1},
        {"UnknownKind", element(5, kSquare, 0, 0), 1},
        {"TextOverLong", withText(std::string(100000, 'W')), 0},
        {"TextAllControlCharacters", withText("\x01\x02\x1b\x7f"), 0},
        {"TextHighBytes", withText("\x80\x81\xff\xfe"), 0},
        {"BoxEmpty", withBox(0, 16), 0},
        {"BoxNegative", withBox(-5, -5), 0},
        {"BoxHuge", withBox(2000000000, 2000000000), 0},
    };
    return cases;
}

class OddValues : public testing::TestWithParam<OddCase> {};

TEST_P(OddValues, AreDrawnOrLeftOutWithANote) {
    const OddCase& c = GetParam();
    bench::RenderNotes notes;
    // The odd element stands between two good ones, so its index is 1, which the notes must name,
    // and a renderer that gave up at it would lose the second square.
    const bench::Frame frame = frameOf({staticImage(kSquare, 0, 0), c.element, staticImage(kSquare, 30, 30)});
    const bench::Image image = bench::renderFrame(frame, bitmaps(), kFacePx, kFacePx, {}, &notes);
    EXPECT_EQ(static_cast<int>(notes.skipped.size()), c.expectSkipped);
    for (const std::string& note : notes.skipped) EXPECT_NE(note.find("element 1"), std::string::npos) << note;
    // The elements around the odd one are drawn all the same.
    EXPECT_EQ(image.argb(0, 0), 0xFFFFFFFFu);
    // The second square covers pixels 30 and 31 both ways, so this is its far corner and the last
    // pixel of the face.
    EXPECT_EQ(image.argb(31, 31), 0xFFFFFFFFu);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(renderOddElements, OddValues, testing::ValuesIn(oddCases()),
                         [](const testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

TEST(renderOddValues, LeftOutElementsDrawNothing) {
    // There are no good elements here, so an opaque pixel could only come from the two that should
    // be left out. The notes argument is omitted, which the renderer must accept.
    const bench::Image image =
        bench::renderFrame(frameOf({needle(kSquare, 10, 10, 0, 0, kNaN), slider(kSquare, 10, 10, kInf, 1.0)}), bitmaps(),
                           kFacePx, kFacePx);
    EXPECT_EQ(opaquePixels(image), 0);
}

TEST(renderOddValues, OverLongTextStaysInsideItsBox) {
    const bench::Image image = bench::renderFrame(frameOf({withText(std::string(5000, 'W'))}), bitmaps(), kFacePx, kFacePx);
    // Pixels outside the box must still be fully transparent. ASSERT_EQ ends the test at the first
    // stray pixel, where EXPECT_EQ could report hundreds.
    for (int y = 0; y < kFacePx; ++y)
        for (int x = 0; x < kFacePx; ++x)
            if (x < 2 || x >= 30 || y < 2 || y >= 12) ASSERT_EQ(image.argb(x, y), 0u) << x << ", " << y;
}

struct BrokenBitmap {
    const char* name;
    bench::ElementFrame element;
    std::vector<std::string> messageParts;
};

void PrintTo(const BrokenBitmap& c, std::ostream* out) { *out << c.name; }

class BrokenBitmaps : public testing::TestWithParam<BrokenBitmap> {};

// Unlike an odd value, which costs only its own element, a broken bitmap ends the whole drawing
// with a RenderError. The message has to contain all of messageParts.
TEST_P(BrokenBitmaps, StopTheDrawingWithAMessageNamingElementAndBitmap) {
    const BrokenBitmap& c = GetParam();
    try {
        bench::renderFrame(frameOf({staticImage(kSquare, 0, 0), c.element}), bitmaps(), kFacePx, kFacePx);
        FAIL() << "drawn without complaint";
    } catch (const bench::RenderError& e) {
        for (const std::string& part : c.messageParts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

// The good square is element 0, so the broken one is element 1. The message must name the bitmap
// that was really looked for: the icon starts at 0x998 but shows the image one further, 0x0999,
// and the sprite's texture 0x30 exists while its mask 0x31 does not.
INSTANTIATE_TEST_SUITE_P(renderSources, BrokenBitmaps,
    testing::Values(BrokenBitmap{"Missing", staticImage(0x999, 0, 0), {"element 1", "0x0999"}},
                    BrokenBitmap{"MissingIconImage", icon(0x998, 0, 0, 2, 1), {"element 1", "0x0999"}},
                    BrokenBitmap{"MissingSpriteMask", sprite(kSquare, 0, 0, 8, 8, {}), {"element 1", "0x0031"}},
                    BrokenBitmap{"PaletteIndexOutOfRange", staticImage(kBadIndex, 0, 0), {"0x0070", "colour 200"}},
                    BrokenBitmap{"TooFewPixels", staticImage(kShortPixels, 0, 0), {"0x0072", "5 pixels"}},
                    BrokenBitmap{"NegativeId", staticImage(-7, 0, 0), {"element 1"}}),
    [](const testing::TestParamInfo<BrokenBitmap>& info) { return std::string(info.param.name); });

TEST(renderFaceAndScale, ImpossibleSizesAreRefusedWithAReason) {
    const bench::Frame frame = frameOf({staticImage(kSquare, 0, 0)});
    // The list takes its type from the first row, so only that one spells out std::tuple. The last
    // row asks for 5000 x 4 = 20000 pixels a side, the width that the third row has at scale 1.
    for (auto [w, h, scale] : {std::tuple{0, 10, 1.0}, {10, -1, 1.0}, {20000, 10, 1.0}, {10, 10, 0.5}, {10, 10, kNaN},
                               {10, 10, 100.0}, {5000, 5000, 4.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << " at " << scale);
        EXPECT_THROW(bench::renderFrame(frame, bitmaps(), w, h, {.scale = scale}), bench::RenderError);
    }
}

TEST(renderFaceAndScale, FaceSizeIsTheRootBitmapsOrTheExtentOfTheElements) {
    // A static image that comes first at 0, 0 sets the size by itself: the face stays 16 x 16
    // although the square reaches to 42.
    EXPECT_EQ(bench::faceSize(frameOf({staticImage(kTexture, 0, 0), staticImage(kSquare, 40, 40)}), bitmaps()),
              (std::pair<int, int>{16, 16}));
    // Without such an image the furthest edges count: across, the larger of 9 + 32 = 41 and 40 + 2
    // = 42; down, the larger of 7 + 9 = 16 and 3 + 2 = 5.
    EXPECT_EQ(bench::faceSize(frameOf({text(9, 7, 32, 9, "x", 0, 0), staticImage(kSquare, 40, 3)}), bitmaps()),
              (std::pair<int, int>{42, 16}));
    EXPECT_THROW(bench::faceSize(frameOf({}), bitmaps()), bench::RenderError);
}

class renderPngFiles : public test_support::TestFolder {};

TEST_F(renderPngFiles, KeepEveryPixelWithItsAlpha) {
    bench::Image image(3, 2);
    image.setArgb(0, 0, 0xFFFF8000);
    image.setArgb(1, 0, 0x80FFFFFF);
    image.setArgb(2, 1, 0xFF000001);
    image.writePng(root_ / "a.png");
    const bench::Image back = bench::Image::readPng(root_ / "a.png");
    ASSERT_EQ(back.width(), 3);
    ASSERT_EQ(back.height(), 2);
    EXPECT_EQ(back.argb(0, 0), 0xFFFF8000u);
    EXPECT_EQ(alpha(back.argb(1, 0)), 0x80);
    // The colour of a half-transparent pixel may come back up to two steps lower than the 0xFF
    // written; its alpha, and the opaque pixels, must match exactly.
    EXPECT_GE(red(back.argb(1, 0)), 0xFD);
    EXPECT_EQ(back.argb(2, 1), 0xFF000001u);
    // This pixel was never set: a new image starts out fully transparent and must be read back
    // that way.
    EXPECT_EQ(back.argb(1, 1), 0u);
}

TEST_F(renderPngFiles, BrokenOrMissingFilesAreNamedInTheError) {
    // The file opens with the genuine PNG signature, so the reader must fail on what follows it.
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // read.
    std::ofstream(root_ / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
    for (const char* name : {"broken.png", "missing.png"}) {
        try {
            bench::Image::readPng(root_ / name);
            ADD_FAILURE() << name << " read without complaint";
        } catch (const bench::RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    bench::Image image(2, 2);
    // Writing does not create missing folders; the failure must surface as a RenderError and not
    // pass silently.
    EXPECT_THROW(image.writePng(root_ / "no-such-dir" / "x.png"), bench::RenderError);
}

}  // namespace
