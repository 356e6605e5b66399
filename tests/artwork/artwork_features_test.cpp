// What each picture must show where the display stack puts it: transparent black where the
// layers below must show, the key colours exact, and every mark inside its box.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "artwork_support.h"

namespace artwork {
namespace {

// Says how the boxes of a case are judged. AllExactly, Contains and Mostly look inside the boxes
// only, so with an empty list they pass without checking anything. OnlyInside reads the whole
// bitmap and also passes when the class is missing altogether, so it takes a Contains or
// AllExactly case on the same picture to prove that a mark is there.
enum class Rule {
    AllExactly,  // every pixel of the boxes is the exact colour
    Contains,    // each box holds at least one pixel of the class
    Mostly,      // in each box more than half the pixels are of the class
    OnlyInside,  // pixels of the class appear nowhere but inside the boxes (no boxes: nowhere)
};

// One test. The tables below fill it by position, so a new member belongs at the end. colour may
// stay null only for AllExactly, because the other branches of Holds call through it. name becomes
// the googletest parameter name and must be unique in the suite and made of letters, digits and
// underscores.
struct FeatureCase {
    std::string name;
    uint32_t id;
    Rule rule;
    uint32_t exact = 0;                    // AllExactly
    const ColourClass* colour = nullptr;   // the other rules
    std::vector<Box> boxes;
};
// googletest finds this by argument-dependent lookup; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << hexId(c.id) << " " << c.name; }

// Bezel lettering: the legend's box on the bezel, and the part of it that lies inside the
// button's mouse area (the legend box itself for MAP and the arrows, which have none).
struct Legend {
    const char* name;
    Box legend;
    Box lettering;
};
// Corners are inclusive: NAV's legend box 0, 56 .. 11, 95 is 12 pixels wide and 40 high, and its
// lettering box leaves out rows 56 and 95. The lettering boxes tell where letters and lit ground
// must be found; the full legend boxes bound where the lit picture may differ from the unlit one.
const std::vector<Legend> kLegends = {
    {"NAV", {0, 56, 11, 95}, {0, 57, 11, 94}},         {"MAP", {0, 127, 11, 166}, {0, 127, 11, 166}},
    {"BRG", {0, 196, 11, 235}, {0, 198, 11, 235}},     {"VUE", {312, 55, 324, 93}, {312, 57, 323, 93}},
    {"UP", {312, 125, 324, 164}, {312, 125, 324, 164}}, {"DOWN", {312, 196, 324, 235}, {312, 196, 324, 235}},
    {"SHFT", {67, 312, 105, 324}, {69, 312, 104, 322}}, {"SYNC", {150, 312, 187, 324}, {150, 312, 183, 322}},
    {"AB", {231, 312, 267, 324}, {232, 312, 267, 322}},
};
// Not part of kLegends, so the lit picture must match the unlit one here.
const Box kTopLegend{118, 0, 206, 11};

const Box kHeadingIndex{162, 29, 166, 35};
const Box kAircraft{154, 155, 173, 172};
const Box kLowerScale{99, 295, 229, 307};
const Box kCourseKnob{10, 265, 40, 295};
const Box kHeadingKnob{280, 260, 315, 295};
// Serves both as the only places where bright white may appear on the bezel and as places where
// legend grey is tolerated. A white mark added to the artwork needs a box here, or
// WhiteMarksOnlyInTheirBoxes fails.
const std::vector<Box> kBezelWhiteMarks = {
    kHeadingIndex, kAircraft, kLowerScale, kCourseKnob, kHeadingKnob,
    {250, 69, 260, 79}, {68, 69, 78, 79}, {250, 251, 260, 261}, {68, 251, 78, 261},  // 45 degree marks
};
const std::vector<Box> kBezelCorners = {{0, 0, 8, 8}, {316, 0, 324, 8}, {0, 316, 8, 324}, {316, 316, 324, 324}};

std::vector<Box> letteringBoxes() {
    std::vector<Box> boxes;
    for (const auto& legend : kLegends) boxes.push_back(legend.lettering);
    return boxes;
}

// kLegendGrey spans levels 190 to 235 and kBrightWhite starts at 236, so an edge pixel of a white
// mark at level 210 counts as legend grey and would fail BezelLegendsInsideTheButtonRows without
// the white marks' boxes.
std::vector<Box> legendGreyMayLie() {
    auto boxes = letteringBoxes();
    boxes.push_back(kTopLegend);
    // anti-aliased edges of the white marks pass through the same greys
    boxes.insert(boxes.end(), kBezelWhiteMarks.begin(), kBezelWhiteMarks.end());
    return boxes;
}

// The checks that hold for the unlit and the lit bezel alike; prefix keeps the two sets of test
// names apart. In the AllExactly rows the fourth value is the exact colour and the class is null;
// in the others it is an unused 0.
std::vector<FeatureCase> bezelCases(uint32_t id, const char* prefix) {
    auto name = [&](const char* what) { return std::string(prefix) + what; };
    std::vector<FeatureCase> cases = {
        {name("CornersOutsideTheOctagonTransparent"), id, Rule::AllExactly, kPureBlack, nullptr, kBezelCorners},
        {name("FaceNearBlackOpaque"), id, Rule::AllExactly, kFace, nullptr,
         {{60, 100, 80, 120}, {240, 150, 260, 170}, {150, 200, 180, 220}, {100, 240, 130, 260}}},
        {name("HeadingIndexTriangle"), id, Rule::AllExactly, kWhite, nullptr, {{163, 29, 165, 30}, {164, 31, 164, 33}}},
        {name("AircraftSymbol"), id, Rule::AllExactly, kWhite, nullptr,
         {{163, 155, 164, 172}, {154, 161, 173, 162}, {159, 171, 168, 172}}},
        {name("LowerScaleRings"), id, Rule::Contains, 0, &kBrightWhite,
         {{99, 295, 107, 307}, {129, 295, 137, 307}, {158, 295, 170, 307}, {187, 295, 195, 307}, {215, 295, 223, 307}}},
        {name("LargerRingInTheMiddle"), id, Rule::Contains, 0, &kBrightWhite, {{158, 295, 160, 307}, {169, 295, 171, 307}}},
        {name("KnobSymbols"), id, Rule::Contains, 0, &kBrightWhite, {kCourseKnob, kHeadingKnob}},
        {name("WhiteMarksOnlyInTheirBoxes"), id, Rule::OnlyInside, 0, &kBrightWhite, kBezelWhiteMarks},
    };
    return cases;
}

// Joins the shared bezel cases, those where the two bezels differ, a table for other pictures and
// the generated source legend cases. Box coordinates are local to the bitmap of the case.
std::vector<FeatureCase> allCases() {
    std::vector<FeatureCase> cases = bezelCases(0x1000, "Bezel");
    auto lit = bezelCases(0x1005, "LitBezel");
    cases.insert(cases.end(), lit.begin(), lit.end());
    cases.push_back({"BezelLegendsPresent", 0x1000, Rule::Contains, 0, &kLegendGrey, letteringBoxes()});
    cases.push_back({"BezelLegendsInsideTheButtonRows", 0x1000, Rule::OnlyInside, 0, &kLegendGrey, legendGreyMayLie()});
    cases.push_back({"BezelTopLegend", 0x1000, Rule::Contains, 0, &kLegendGrey, {kTopLegend}});
    // With no boxes, a single pixel of lit green anywhere in the unlit bezel fails.
    cases.push_back({"BezelUnlitHasNoGreen", 0x1000, Rule::OnlyInside, 0, &kLitGround, {}});
    // Mostly, because the letters cover part of the ground: NAV's lettering box holds 12 x 38 =
    // 456 pixels, so at least 229 must be green.
    cases.push_back({"LitBezelLegendsOnGreen", 0x1005, Rule::Mostly, 0, &kLitGround, letteringBoxes()});

    // Cases on one picture fit together, so moving a shape means moving its neighbours' boxes too.
    // For the course pointer, the open box 44, 44 .. 80, 186 starts below the head's last row 43,
    // stops above the tail's first row 187, and passes between the dot boxes that end at column 39
    // and start again at column 84. The two heading bug cases together cover columns 0 to 11 and
    // rows 0 to 32 without a hole.
    const std::vector<FeatureCase> rest = {
        {"RoseBackgroundTransparent", 0x1010, Rule::AllExactly, kPureBlack, nullptr,
         {{107, 107, 147, 147}, {0, 0, 12, 12}, {243, 0, 255, 12}, {0, 243, 12, 255}, {243, 243, 255, 255}}},
        {"RoseOnlyWhiteAndGrey", 0x1010, Rule::OnlyInside, 0, &kNotNeutral, {}},
        {"CardMaskDiscCentre", 0x1011, Rule::AllExactly, kMaskDisc, nullptr, {{113, 116, 133, 136}}},
        {"CardMaskCorners", 0x1011, Rule::AllExactly, kPureBlack, nullptr,
         {{0, 0, 10, 10}, {243, 0, 253, 10}, {0, 245, 10, 255}, {243, 245, 253, 255}}},
        {"CoursePointerTail", 0x1020, Rule::AllExactly, kGreen, nullptr, {{58, 187, 63, 212}}},
        {"CoursePointerHead", 0x1020, Rule::AllExactly, kGreen, nullptr, {{59, 10, 62, 43}, {51, 26, 70, 30}}},
        {"CoursePointerGreenOnlyHeadAndTail", 0x1020, Rule::OnlyInside, 0, &kNonBlack,
         {{50, 1, 71, 43}, {58, 187, 63, 212}, {0, 111, 124, 119}}},
        {"CoursePointerOpenBetween", 0x1020, Rule::AllExactly, kPureBlack, nullptr, {{44, 44, 80, 186}}},
        {"CoursePointerDotsOnThePivotRow", 0x1020, Rule::Contains, 0, &kBrightWhite,
         {{5, 111, 13, 119}, {31, 111, 39, 119}, {84, 111, 92, 119}, {108, 111, 116, 119}}},
        {"CoursePointerWhiteOnlyOnThePivotRow", 0x1020, Rule::OnlyInside, 0, &kNotPureGreenHue, {{0, 111, 124, 119}}},
        {"HeadingBugBlocks", 0x1030, Rule::AllExactly, kAmber, nullptr, {{0, 1, 10, 13}, {0, 19, 10, 31}}},
        {"HeadingBugGapAndMargins", 0x1030, Rule::AllExactly, kPureBlack, nullptr,
         {{0, 14, 11, 18}, {11, 0, 11, 32}, {0, 0, 11, 0}, {0, 32, 11, 32}}},
        {"DeviationBar", 0x1040, Rule::AllExactly, kGreen, nullptr, {{125, 60, 130, 195}}},
        {"DeviationBarNothingElse", 0x1040, Rule::OnlyInside, 0, &kNonBlack, {{125, 60, 130, 195}}},
        {"DeviationMaskDiscCentre", 0x1041, Rule::AllExactly, kMaskDisc, nullptr, {{118, 118, 138, 138}}},
        {"DeviationMaskCorners", 0x1041, Rule::AllExactly, kPureBlack, nullptr,
         {{0, 0, 20, 20}, {235, 0, 255, 20}, {0, 235, 20, 255}, {235, 235, 255, 255}}},
        {"GlideslopeRings", 0x1070, Rule::Contains, 0, &kBrightWhite,
         {{7, 1, 15, 10}, {7, 27, 15, 36}, {7, 79, 15, 88}, {7, 105, 15, 113}, {4, 55, 6, 60}, {16, 55, 18, 60}}},
        {"GlideslopeRingsOnlyInTheColumn", 0x1070, Rule::OnlyInside, 0, &kNonBlack,
         {{7, 1, 15, 10}, {7, 27, 15, 36}, {4, 50, 18, 64}, {7, 79, 15, 88}, {7, 105, 15, 113}}},
        {"GlideslopeCrossedRed", 0x1071, Rule::Contains, 0, &kStrongRed,
         {{9, 52, 13, 62}, {0, 0, 4, 4}, {17, 0, 21, 4}, {0, 109, 4, 113}, {17, 109, 21, 113}}},
        {"GlideslopeCrossedStillShowsRings", 0x1071, Rule::Contains, 0, &kBrightWhite, {{7, 27, 15, 36}, {7, 79, 15, 88}}},
        {"GlideslopePointerSolid", 0x1080, Rule::AllExactly, kGreen, nullptr, {{0, 0, 20, 6}}},
        {"ShiftAnnunciatorHalves", 0x1090, Rule::AllExactly, kGreen, nullptr, {{0, 0, 9, 4}}},
        {"ShiftAnnunciatorLowerHalf", 0x1090, Rule::AllExactly, kMagenta, nullptr, {{0, 5, 9, 9}}},
        {"MarkerOuterBlue", 0x1200, Rule::Contains, 0, &kStrongBlue, {{0, 0, 19, 19}, {20, 0, 39, 19}}},
        {"MarkerMiddleAmber", 0x1201, Rule::Contains, 0, &kAmberExact, {{0, 0, 19, 19}, {20, 0, 39, 19}}},
        {"MarkerInnerWhite", 0x1202, Rule::Contains, 0, &kBrightWhite, {{0, 0, 19, 19}, {20, 0, 39, 19}}},
        {"MarkerInnerOnlyWhite", 0x1202, Rule::OnlyInside, 0, &kNotNeutral, {}},
        {"LateralBarSolid", 0x1210, Rule::AllExactly, kGreen, nullptr, {{0, 0, 6, 20}}},
        {"ToTriangleInUpperHalf", 0x1220, Rule::OnlyInside, 0, &kNonBlack, {{0, 0, 15, 21}}},
        {"ToTriangle", 0x1220, Rule::AllExactly, kWhite, nullptr, {{7, 8, 8, 17}, {4, 16, 11, 17}}},
        {"FromTriangleInLowerHalf", 0x1221, Rule::OnlyInside, 0, &kNonBlack, {{0, 22, 15, 43}}},
        {"FromTriangle", 0x1221, Rule::AllExactly, kWhite, nullptr, {{7, 27, 8, 36}, {4, 26, 11, 27}}},
        {"AutoFourLettersStacked", 0x1230, Rule::Contains, 0, &kBrightWhite,
         {{0, 2, 10, 14}, {0, 17, 10, 28}, {0, 31, 10, 43}, {0, 46, 10, 58}}},
        {"AutoOnlyWhite", 0x1230, Rule::OnlyInside, 0, &kNotNeutral, {}},
        {"LnavGreen", 0x1240, Rule::Contains, 0, &kStrongGreen, {{0, 0, 49, 15}}},
        {"LnavCrossedRed", 0x1240, Rule::Contains, 0, &kStrongRed, {{0, 0, 4, 3}, {45, 12, 49, 15}, {23, 6, 26, 9}}},
        {"NoSignalCrossCornerToCorner", 0x1250, Rule::Contains, 0, &kStrongRed,
         {{0, 0, 3, 2}, {120, 0, 123, 2}, {0, 17, 3, 19}, {120, 17, 123, 19}, {60, 8, 63, 11}}},
        {"NoSignalCrossOnlyRed", 0x1250, Rule::OnlyInside, 0, &kNotPureRedHue, {}},
        {"RangeFrameCornersTransparent", 0x2200, Rule::AllExactly, kPureBlack, nullptr,
         {{0, 0, 0, 0}, {48, 0, 48, 0}, {0, 21, 0, 21}, {48, 21, 48, 21}}},
        {"RangeWindowDarkButOpaque", 0x2200, Rule::AllExactly, kFace, nullptr, {{6, 6, 42, 15}}},
        {"RangeFrameLight", 0x2200, Rule::Mostly, 0, &kNonBlack, {{2, 1, 46, 2}, {2, 19, 46, 20}, {1, 6, 2, 15}}},
    };
    cases.insert(cases.end(), rest.begin(), rest.end());

    // The source legends: green only, four letters down to the bottom slot, GPS three.
    const uint32_t fourLetters[] = {0x1110, 0x1111, 0x1112, 0x1113, 0x1114, 0x1115};
    // These pictures share one layout, so their cases are generated. The id goes into the name,
    // less the first two characters of hexId's text, because names must differ between pictures.
    for (uint32_t id : fourLetters) {
        const std::string base = "SourceLegend" + hexId(id).substr(2);
        cases.push_back({base + "OnlyGreen", id, Rule::OnlyInside, 0, &kNotPureGreenHue, {}});
        cases.push_back({base + "FourLetters", id, Rule::Contains, 0, &kStrongGreen,
                         {{0, 2, 13, 14}, {0, 17, 13, 28}, {0, 31, 13, 43}, {0, 45, 13, 57}}});
    }
    cases.push_back({"SourceLegendGpsOnlyGreen", 0x1116, Rule::OnlyInside, 0, &kNotPureGreenHue, {}});
    cases.push_back({"SourceLegendGpsThreeLetters", 0x1116, Rule::Contains, 0, &kStrongGreen,
                     {{0, 10, 13, 20}, {0, 25, 13, 35}, {0, 40, 13, 50}}});
    // Blank bands at both ends hold the letters in the middle: rows 0 to 7 and 53 to 59 must be
    // pure black, while the letters are looked for between rows 10 and 50.
    cases.push_back({"SourceLegendGpsCentred", 0x1116, Rule::AllExactly, kPureBlack, nullptr,
                     {{0, 0, 13, 7}, {0, 53, 13, 59}}});
    return cases;
}

class ArtworkFeature : public testing::TestWithParam<FeatureCase> {};

// Fetches the bitmap, checks the boxes against its size, then applies the rule. The ASSERT macros
// leave the test at the first bad pixel, which keeps a wholly wrong picture from printing a
// message for each one; the EXPECT macros in Contains and Mostly go on, so each failing box is
// reported.
TEST_P(ArtworkFeature, Holds) {
    const FeatureCase& c = GetParam();
    const bench::IndexedBitmap& bmp = bitmap(c.id);
    const std::string where = hexId(c.id) + " " + c.name;
    // Must come before the switch: a box past the edge would ask for pixels that do not exist, and
    // one with x0 above x1 would make the loops run zero times, so that an AllExactly case passed
    // without looking at anything.
    for (const Box& box : c.boxes) {
        ASSERT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 < bmp.width && box.y1 < bmp.height && box.x0 <= box.x1 &&
                    box.y0 <= box.y1)
            << where << ": box outside the " << bmp.width << " x " << bmp.height << " bitmap";
    }
    switch (c.rule) {
        case Rule::AllExactly:
            for (const Box& box : c.boxes)
                for (int y = box.y0; y <= box.y1; ++y)
                    for (int x = box.x0; x <= box.x1; ++x)
                        ASSERT_EQ(bmp.rgb(x, y), c.exact) << where << ": pixel " << describe(bmp, x, y);
            break;
        case Rule::Contains:
            for (const Box& box : c.boxes) {
                // Both loops stop at the first match, which is why found can be assigned instead
                // of accumulated.
                bool found = false;
                for (int y = box.y0; y <= box.y1 && !found; ++y)
                    for (int x = box.x0; x <= box.x1 && !found; ++x) found = c.colour->matches(bmp.rgb(x, y));
                EXPECT_TRUE(found) << where << ": no " << c.colour->name << " pixel in " << box.x0 << ", " << box.y0
                                   << " .. " << box.x1 << ", " << box.y1;
            }
            break;
        case Rule::Mostly:
            for (const Box& box : c.boxes) {
                int hits = 0;
                for (int y = box.y0; y <= box.y1; ++y)
                    for (int x = box.x0; x <= box.x1; ++x) hits += c.colour->matches(bmp.rgb(x, y)) ? 1 : 0;
                // Both corners belong to the box, hence the + 1: 2, 1 .. 46, 2 is 45 x 2 = 90
                // pixels.
                const int area = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
                // Doubling hits keeps the comparison in whole numbers, and an exact half fails: of
                // 90 pixels, 45 are too few and 46 are enough.
                EXPECT_GT(2 * hits, area) << where << ": only " << hits << " of " << area << " pixels "
                                          << c.colour->name << " in " << box.x0 << ", " << box.y0 << " .. " << box.x1
                                          << ", " << box.y1;
            }
            break;
        case Rule::OnlyInside:
            for (int y = 0; y < bmp.height; ++y)
                for (int x = 0; x < bmp.width; ++x) {
                    if (!c.colour->matches(bmp.rgb(x, y))) continue;
                    // Stays false when there are no boxes, which turns the rule into "nowhere".
                    // Boxes may overlap; one that holds the pixel is enough.
                    bool inside = false;
                    for (const Box& box : c.boxes) inside = inside || box.contains(x, y);
                    ASSERT_TRUE(inside) << where << ": " << c.colour->name << " pixel " << describe(bmp, x, y)
                                        << " outside its boxes";
                }
            break;
    }
}

// The name of each case becomes the end of the test's name, so a single case can be picked with a
// filter. googletest stops the program on a duplicate name or one with unsuitable characters.
INSTANTIATE_TEST_SUITE_P(Artwork, ArtworkFeature, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<FeatureCase>& info) { return info.param.name; });

// The lit picture must be the unlit one with only the legends changed, or the lit layer
// would shift or repaint the bezel when the panel lights come on. Each picture has its own
// palette, so shading and anti-aliased edges may differ by a few levels.
TEST(LitBezel, DiffersFromTheBezelOnlyInsideTheLegends) {
    const auto& unlit = bitmap(0x1000);
    const auto& lit = bitmap(0x1005);
    // The loops take their bounds from lit and read unlit with them, so the sizes must agree
    // first.
    ASSERT_EQ(lit.width, unlit.width);
    ASSERT_EQ(lit.height, unlit.height);
    constexpr int kPaletteToleranceLevels = 24;  // anti-aliased edges may land on other entries
    int changed = 0;
    for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x) {
            const uint32_t a = lit.rgb(x, y), b = unlit.rgb(x, y);
            // A pixel is unchanged only when all three channels are within the tolerance: a gap of
            // 24 passes, 25 in a single channel makes it a change.
            if (std::abs(red(a) - red(b)) <= kPaletteToleranceLevels &&
                std::abs(green(a) - green(b)) <= kPaletteToleranceLevels &&
                std::abs(blue(a) - blue(b)) <= kPaletteToleranceLevels)
                continue;
            ++changed;
            bool inLegend = false;
            // Takes the full legend box, not the lettering box: for NAV a change in row 56 or 95
            // is allowed too.
            for (const auto& legend : kLegends) inLegend = inLegend || legend.legend.contains(x, y);
            ASSERT_TRUE(inLegend) << "0x1005 differs from 0x1000 at " << describe(lit, x, y) << " outside the legends";
        }
    // Without this, the same picture stored under both ids would pass, as the loop would find
    // nothing to object to.
    EXPECT_GT(changed, 0) << "0x1005 is the same picture as 0x1000";
}

}  // namespace
}  // namespace artwork
