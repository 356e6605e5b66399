// The EHSI's display stack as the panel system reads it: the 31 records of the chain, read back
// from the loaded module before anything ran, and how the layers behave when drawn (failures,
// hidden layers, the lit bezel).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ehsi/structure.h"
#include "ehsi_panel.h"
#include "support/artwork_manifest.h"
#include "contract/tokens.h"

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Loads the gauge into a new bench on each call, so no test inherits state from another. The layer
// names are handed over in the gauge's own order, and the bench is built straight into the
// caller's variable, with no copy or move.
GaugeBench makeBench() { return GaugeBench("orvane_ehsi", ehsiElementNames()); }

// The chain from the root, following each next list; fails the test if a list is not one
// element and a null.
std::vector<ELEMENT_HEADER*> readChain(GAUGEHDR* gauge) {
    // The limit of 64 is well above the 31 layers expected and makes the walk end even if a next
    // list leads back to an earlier layer. A looping chain then comes back with 64 entries and
    // fails the callers' comparison with the size of kLayers.
    std::vector<ELEMENT_HEADER*> chain;
    for (ELEMENT_HEADER* element = gauge->elementList[0]; element != nullptr && chain.size() < 64;) {
        chain.push_back(element);
        // The top layer carries a null next list, not a list whose first entry is null, so the
        // walk has to stop here before the list is read.
        if (element->nextList == nullptr) break;
        EXPECT_NE(element->nextList[0], nullptr) << "layer " << chain.size() << " has an empty next list";
        EXPECT_EQ(element->nextList[1], nullptr) << "layer " << chain.size() << " has more than one layer above";
        element = element->nextList[0];
    }
    return chain;
}

// Bitmap sizes by id, from the artwork list the module's resources are built from.
std::map<int32_t, std::pair<int, int>> artworkSizes() {
    // Keys are cast to int32_t so that they match the type of the records' bitmapId. If an id
    // occurred twice in the artwork list, the later entry would replace the earlier one.
    std::map<int32_t, std::pair<int, int>> sizes;
    for (const artwork::ManifestEntry& e : artwork::artworkOf("orvane_ehsi").entries)
        sizes[static_cast<int32_t>(e.id)] = {e.width, e.height};
    return sizes;
}

// One row of expected header values, compared field by field with the loaded record. Text layers
// have no bitmap and hold -1 there. The image count is compared for icons alone, so it stays 0 in
// the other rows.
struct Layer {
    const char* name;
    int32_t kind;
    int32_t bitmap;
    int32_t x, y;
    int32_t offsetX, offsetY;  // needle: pivot in the bitmap; sprite: texture centre
    uint32_t flags;
    int32_t images;            // icons: declared image count
};

constexpr int32_t S = ELEMENT_KIND_STATIC_IMAGE, N = ELEMENT_KIND_NEEDLE, T = ELEMENT_KIND_STRING;
constexpr int32_t L = ELEMENT_KIND_SLIDER, I = ELEMENT_KIND_ICON, P = ELEMENT_KIND_SPRITE;

// What each layer declares, a row by name. The chain's order is that of the gauge's layer table,
// which the declaration check holds against a statement of its own; the rows stand bottom first
// only for reading.
const Layer kLayers[] = {
    {"bezelBackground", S, 0x1000, 0, 0, 0, 0, 0x15, 0},
    {"litBezel", I, 0x1005, 0, 0, 0, 0, 0x07, 1},
    {"compassCard", P, 0x1010, 42, 38, 165, 164, 0x87, 0},
    {"cdiBar", P, 0x1040, 36, 37, 164, 165, 0x87, 0},
    {"coursePointer", N, 0x1020, 164, 165, 61, 115, 0x87, 0},
    {"bearingPointer1", N, 0x1050, 164, 165, 127, 21, 0x87, 0},
    {"bearingPointer2", N, 0x1060, 164, 165, 120, 21, 0x87, 0},
    {"headingBugNeedle", N, 0x1030, 164, 165, -115, 16, 0x87, 0},
    {"glideslopeScale", I, 0x1070, 288, 108, 0, 0, 0x07, 2},
    {"glideslopePointer", L, 0x1080, 285, 165, 0, 0, 0x07, 0},
    {"headingText", T, -1, 145, 12, 0, 0, 0x06, 0},
    {"headingBugText", T, -1, 240, 45, 0, 0, 0x06, 0},
    {"courseText", T, -1, 50, 45, 0, 0, 0x06, 0},
    {"groundSpeedText", T, -1, 205, 12, 0, 0, 0x06, 0},
    {"navDistanceText", T, -1, 40, 30, 0, 0, 0x8006, 0},
    {"bearing1DistanceText", T, -1, 45, 281, 0, 0, 0x8006, 0},
    {"bearing2DistanceText", T, -1, 210, 280, 0, 0, 0x8006, 0},
    {"bearing2SourceText", T, -1, 240, 266, 0, 0, 0x8006, 0},
    {"bearing1SourceText", T, -1, 45, 266, 0, 0, 0x8006, 0},
    {"bearing2Text", T, -1, 240, 296, 0, 0, 0x8006, 0},
    {"bearing1Text", T, -1, 45, 296, 0, 0, 0x8006, 0},
    {"navStationText", T, -1, 47, 12, 0, 0, 0x8006, 0},
    {"navSourceAnnunciator", I, 0x1110, 15, 55, 0, 0, 0x07, 7},
    {"shiftAnnunciator", I, 0x1090, 85, 300, 0, 0, 0x07, 1},
    {"markerAnnunciator", I, 0x1200, 270, 235, 0, 0, 0x07, 3},
    {"toFromIndicator", I, 0x1220, 140, 85, 0, 0, 0x07, 2},
    {"lateralDeviationBar", L, 0x1210, 162, 290, 0, 0, 0x07, 0},
    {"autoCourseAnnunciator", I, 0x1230, 30, 50, 0, 0, 0x07, 1},
    {"gpsLostAnnunciator", I, 0x1240, 44, 15, 0, 0, 0x07, 1},
    {"cdiScaleText", T, -1, 15, 140, 0, 0, 0x8006, 0},
    {"noSignalCross", I, 0x1250, 100, 291, 0, 0, 0x07, 1},
};

// Colours are written 0xBBGGRR, with red in the lowest byte. Cyan is therefore 0xFFFF00 (blue 255,
// green 255, red 0) and orange is 0x0080FF (blue 0, green 128, red 255); reading them as 0xRRGGBB
// would swap red and blue.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0x00FF00, kCyan = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF, kOrange = 0x0080FF, kDarkGrey = 0x101010;

// One row per text layer, found by name, so the order of the rows does not matter. The two sources
// are token numbers, with 0 expected where the slot names no variable of its own, as in
// groundSpeedText.
struct TextField {
    const char* name;
    int32_t width, height, chars;
    uint32_t text, background, highlight;
    int32_t source1, source2;  // the third is TICK18 in every readout
};

const TextField kTextFields[] = {
    {"headingText", 40, 16, 3, kWhite, kDarkGrey, kBlack, 81, 0},
    {"headingBugText", 45, 20, 3, kOrange, kDarkGrey, kBlack, 107, 0},
    {"courseText", 45, 20, 3, kGreen, kDarkGrey, kBlack, 45, 0},
    {"groundSpeedText", 80, 16, 6, kGreen, kBlack, kGreen, 0, 0},
    {"navDistanceText", 80, 16, 7, kGreen, kBlack, kGreen, 31, 35},
    {"bearing1DistanceText", 80, 16, 7, kCyan, kBlack, kCyan, 31, 35},
    {"bearing2DistanceText", 80, 16, 7, kMagenta, kBlack, kMagenta, 31, 35},
    {"bearing2SourceText", 40, 16, 4, kMagenta, kBlack, kMagenta, 31, 35},
    {"bearing1SourceText", 40, 16, 4, kCyan, kBlack, kCyan, 31, 35},
    {"bearing2Text", 40, 16, 3, kMagenta, kBlack, kMagenta, 31, 35},
    {"bearing1Text", 40, 16, 3, kCyan, kBlack, kCyan, 550, 59},
    {"navStationText", 95, 18, 9, kGreen, kBlack, kGreen, 47, 56},
    {"cdiScaleText", 20, 16, 2, kWhite, kBlack, kCyan, 0, 0},
};

// Moving parts: the source token, scale and callback of each axis (token 0, scale 0 and no
// callback for an axis that does not move).
struct Axis {
    int32_t token;
    // Compared for exact equality, so a row must hold the very value the gauge declares: -0.4 in
    // the cdiBar row, not a rounded or recomputed neighbour.
    double scale;
    bool callback;
};

// An axis left as {} expects token 0, scale 0 and no callback. Token 0 together with a callback is
// also a valid row, as for glideslopeScale, whose value does not come from a declared source.
// Rotation is compared for sprites alone, and a new moving layer is checked once it has a row
// here.
struct MovingPart {
    const char* name;
    Axis x, y, rotation;  // needles and icons: x only (their one source and callback)
};

const MovingPart kMovingParts[] = {
    {"litBezel", {10, 0, true}, {}, {}},
    {"compassCard", {0, 0, false}, {0, 0, false}, {81, 1.0, true}},
    {"cdiBar", {40, -0.4, true}, {0, 0, false}, {854, -1.0, true}},
    {"coursePointer", {854, 0, true}, {}, {}},
    {"bearingPointer1", {59, 0, true}, {}, {}},
    {"bearingPointer2", {39, 0, true}, {}, {}},
    {"headingBugNeedle", {107, 0, true}, {}, {}},
    {"glideslopeScale", {0, 0, true}, {}, {}},
    {"glideslopePointer", {0, 0, false}, {41, 0.6, true}, {}},
    {"navSourceAnnunciator", {0, 0, true}, {}, {}},
    {"shiftAnnunciator", {0, 0, true}, {}, {}},
    {"markerAnnunciator", {354, 0, true}, {}, {}},
    {"toFromIndicator", {43, 0, true}, {}, {}},
    {"lateralDeviationBar", {0, -0.5, true}, {0, 0, false}, {}},
    {"autoCourseAnnunciator", {0, 0, true}, {}, {}},
    {"gpsLostAnnunciator", {0, 0, true}, {}, {}},
    {"noSignalCross", {0, 0, true}, {}, {}},
};

// The name of layer `index` in the gauge's layer table, and what the layer of that name declares.
const char* layerName(size_t index) { return ehsiElementNames().at(index).c_str(); }

// Turns a position in the chain into its expected row by way of the gauge's own layer table. A
// position whose name has no row is reported and gets an all-zero row, so the caller can go on
// comparing. That row is static because a reference to it is returned.
const Layer& layerAt(size_t index) {
    // The row's name is wrapped in a std::string because both sides are C strings; comparing them
    // directly would compare addresses, not text.
    for (const Layer& layer : kLayers)
        if (layerName(index) == std::string(layer.name)) return layer;
    ADD_FAILURE() << "no row for layer " << index << " (" << layerName(index) << ")";
    static const Layer none{};
    return none;
}

// Compares one axis of one moving part. Callers reduce the callback to whether it is set, so this
// proves that a callback exists, not which one it is.
void expectAxis(const char* name, const char* axis, const SimVar& source, double scale, bool callback,
                const Axis& expected) {
    SCOPED_TRACE(std::string(name) + " " + axis);
    EXPECT_EQ(source.token, expected.token);
    EXPECT_EQ(scale, expected.scale);
    EXPECT_EQ(callback, expected.callback);
}

}  // namespace

// Checks the header of each record against the row its position calls for. The expected row comes
// from the layer table's name at that index, so reordering the rows of kLayers changes nothing,
// while moving a layer in the chain without moving its name in the table fails.
TEST(DisplayStack, ChainIsTheThirtyOneLayersInOrderUnderTheDescriptor) {
    GaugeBench bench = makeBench();
    GAUGEHDR* gauge = bench.module().gauges().at(0);
    ASSERT_NE(gauge->elementList[0], nullptr);
    EXPECT_EQ(gauge->elementList[1], nullptr) << "the element list holds the root alone";

    const std::vector<ELEMENT_HEADER*> chain = readChain(gauge);
    // Has to stop the test on a mismatch: chain.back() needs a chain that is not empty, and the
    // loop looks up a name for each index, which throws beyond the end of the table.
    ASSERT_EQ(chain.size(), std::size(kLayers));
    EXPECT_EQ(chain.back()->nextList, nullptr) << "the top layer has no next list";
    for (size_t i = 0; i < chain.size(); ++i) {
        const Layer& layer = layerAt(i);
        const ELEMENT_HEADER* e = chain[i];
        SCOPED_TRACE(layer.name);
        EXPECT_EQ(e->kind, layer.kind);
        EXPECT_EQ(e->bitmapId, layer.bitmap);
        EXPECT_EQ(e->position.x, layer.x);
        EXPECT_EQ(e->position.y, layer.y);
        EXPECT_EQ(e->offset.x, layer.offsetX);
        EXPECT_EQ(e->offset.y, layer.offsetY);
        // The whole flag word is compared, so one additional or absent bit fails the layer, for
        // example anything other than 0x87 on a needle.
        EXPECT_EQ(e->imageFlags, layer.flags) << "hidden is set in no declaration";
        EXPECT_EQ(e->gauge, gauge);
        EXPECT_EQ(e->previousPosition.x, 0);
        EXPECT_EQ(e->previousPosition.y, 0);
        EXPECT_EQ(e->previousElement, nullptr);
        EXPECT_EQ(e->specialFlags, 0u);
        EXPECT_EQ(e->reserved, 0u);
        // The cast to the icon record is valid for this kind alone, so the kind is tested first.
        // The image count and callback are not part of the common header.
        if (layer.kind == ELEMENT_KIND_ICON) {
            const auto* icon = reinterpret_cast<const ELEMENT_ICON*>(e);
            EXPECT_EQ(icon->imageCount, layer.images);
            EXPECT_EQ(icon->switchType, 0);
            EXPECT_NE(icon->updateCallback, nullptr);
        }
    }
}

// The list is what makes a layer vanish on a power failure; PowerFailuresLeaveTheBezelAlone sets
// the same two keys and watches the result. The loop starts at 1 because layer 0 must have no list
// at all.
TEST(DisplayStack, EveryLayerButTheBezelCarriesThePowerFailureList) {
    GaugeBench bench = makeBench();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    ASSERT_EQ(chain.size(), std::size(kLayers));
    EXPECT_EQ(chain[0]->failures, nullptr) << "bezelBackground always draws";
    for (size_t i = 1; i < chain.size(); ++i) {
        SCOPED_TRACE(layerName(i));
        // Three records are read: keys 20 and 21, then a record with key 0 that closes the list.
        // The null check before them stops the test, since the reads would otherwise go through a
        // null pointer.
        const FAILURE_RECORD* list = chain[i]->failures;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0].key, 20);
        EXPECT_EQ(list[0].action, FAIL_ACTION_NO_DRAW);
        EXPECT_EQ(list[0].reserved, nullptr);
        EXPECT_EQ(list[1].key, 21);
        EXPECT_EQ(list[1].action, FAIL_ACTION_NO_DRAW);
        EXPECT_EQ(list[1].reserved, nullptr);
        EXPECT_EQ(list[2].key, 0) << "the list ends after the two keys";
    }
}

TEST(DisplayStack, MovingPartsDeclareTheirSourcesScalesAndCallbacks) {
    GaugeBench bench = makeBench();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    ASSERT_EQ(chain.size(), std::size(kLayers));
    for (const MovingPart& part : kMovingParts) {
        // Uses the name's index in the layer table as an index into the chain, which holds as long
        // as both have the same order. A misspelt name is reported by layerIndex and yields layer
        // 0, the static bezel, which then also fails in the default branch.
        ELEMENT_HEADER* e = chain[ehsi_test::layerIndex(part.name)];
        switch (e->kind) {
            case ELEMENT_KIND_NEEDLE: {
                auto* needle = reinterpret_cast<ELEMENT_NEEDLE*>(e);
                // Needles and icons are compared without a scale: 0 is passed here, and their rows
                // hold 0 to match. Any conversion of the source value is left to the callback.
                expectAxis(part.name, "angle", needle->source, 0, needle->updateCallback != nullptr, part.x);
                EXPECT_EQ(needle->nonlinearity, nullptr) << part.name;
                EXPECT_EQ(needle->nonlinearityCount, 0u) << part.name;
                EXPECT_EQ(needle->maxDegreesPerTick, 0) << part.name;
                break;
            }
            case ELEMENT_KIND_ICON: {
                auto* icon = reinterpret_cast<ELEMENT_ICON*>(e);
                expectAxis(part.name, "image", icon->source, 0, icon->updateCallback != nullptr, part.x);
                break;
            }
            case ELEMENT_KIND_SLIDER: {
                auto* slider = reinterpret_cast<ELEMENT_SLIDER*>(e);
                // Both axes are compared even where one stands still. For glideslopePointer, x
                // must have token 0, scale 0 and no callback, while y must have token 41, scale
                // 0.6 and a callback.
                expectAxis(part.name, "x", slider->sourceX, slider->scaleX, slider->updateXCallback != nullptr, part.x);
                expectAxis(part.name, "y", slider->sourceY, slider->scaleY, slider->updateYCallback != nullptr, part.y);
                break;
            }
            case ELEMENT_KIND_SPRITE: {
                auto* sprite = reinterpret_cast<ELEMENT_SPRITE*>(e);
                expectAxis(part.name, "x", sprite->sourceX, sprite->scaleX, sprite->updateXCallback != nullptr, part.x);
                expectAxis(part.name, "y", sprite->sourceY, sprite->scaleY, sprite->updateYCallback != nullptr, part.y);
                // Rotation has a source and scale apart from the two shifts. The cdiBar row uses
                // both: x from token 40 at -0.4 and rotation from token 854 at -1.0, with y at
                // rest.
                expectAxis(part.name, "rotation", sprite->sourceRotation, sprite->scaleRotation,
                           sprite->updateRotationCallback != nullptr, part.rotation);
                EXPECT_EQ(sprite->textureScaleX, 1.0f) << part.name;
                EXPECT_EQ(sprite->textureScaleY, 1.0f) << part.name;
                break;
            }
            default:
                // Reached when a row names a static image or a text layer, neither of which has an
                // axis to compare.
                ADD_FAILURE() << part.name << " is no moving part";
        }
    }
}

// Checks the fields that text layers have beyond the common header. Position, flags and kind are
// compared by the chain test.
TEST(DisplayStack, TextFieldsDeclareBoxCharactersColoursFontAndSources) {
    GaugeBench bench = makeBench();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    ASSERT_EQ(chain.size(), std::size(kLayers));
    for (const TextField& field : kTextFields) {
        SCOPED_TRACE(field.name);
        // The record is treated as a string element before its kind is known, so the kind is
        // asserted first, through the header; a wrong kind ends the test before any string field
        // is read.
        auto* e = reinterpret_cast<ELEMENT_STRING*>(chain[ehsi_test::layerIndex(field.name)]);
        ASSERT_EQ(e->header.kind, ELEMENT_KIND_STRING);
        EXPECT_EQ(e->boxSize.x, field.width);
        EXPECT_EQ(e->boxSize.y, field.height);
        EXPECT_EQ(e->maxChars, field.chars);
        EXPECT_EQ(e->textColor, field.text);
        EXPECT_EQ(e->backgroundColor, field.background);
        EXPECT_EQ(e->highlightColor, field.highlight);
        EXPECT_STREQ(e->fontFace, "GLASS GAUGE");
        EXPECT_EQ(e->fontWeight, 400);
        EXPECT_EQ(e->charset, 1);
        EXPECT_EQ(e->drawTextFlags, 0x25u);
        EXPECT_EQ(e->sources[0].token, field.source1);
        EXPECT_EQ(e->sources[1].token, field.source2);
        EXPECT_EQ(e->sources[2].token, TICK18);
        EXPECT_EQ(e->text, nullptr) << "the buffer is the host's";
        EXPECT_NE(e->updateCallback, nullptr);
    }
    // Every string layer is in the table above.
    size_t strings = 0;
    // Each row above was found to be a string layer, so equal counts (13 rows, 13 layers) mean
    // that none is left out, provided no name stands in the table twice.
    for (const ELEMENT_HEADER* e : chain) strings += e->kind == ELEMENT_KIND_STRING;
    EXPECT_EQ(strings, std::size(kTextFields));
}

// Collects the bitmap ids a layer can use, according to its kind, and looks each one up in the
// artwork list. Text layers contribute none, as their id is -1.
TEST(DisplayStack, EveryBitmapALayerCanShowIsInTheArtwork) {
    GaugeBench bench = makeBench();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    const auto sizes = artworkSizes();
    for (size_t i = 0; i < chain.size(); ++i) {
        const ELEMENT_HEADER* e = chain[i];
        SCOPED_TRACE(layerName(i));
        std::vector<int32_t> ids;
        if (e->kind == ELEMENT_KIND_ICON) {
            // An icon's images have consecutive ids from its first bitmap: navSourceAnnunciator
            // starts at 0x1110 with 7 images and so needs 0x1110 to 0x1116.
            for (int32_t k = 0; k < reinterpret_cast<const ELEMENT_ICON*>(e)->imageCount; ++k) ids.push_back(e->bitmapId + k);
        } else if (e->kind == ELEMENT_KIND_SPRITE) {
            // A sprite takes two neighbouring ids, for compassCard 0x1010 and 0x1011. The
            // texture's presence is asserted before its size is read, because at() throws on an
            // absent id.
            ids = {e->bitmapId, e->bitmapId + 1};  // texture and mask
            ASSERT_TRUE(sizes.count(e->bitmapId));
            EXPECT_EQ(sizes.at(e->bitmapId), std::make_pair(256, 256)) << "a sprite's texture is 256 x 256";
        } else if (e->kind != ELEMENT_KIND_STRING) {
            ids = {e->bitmapId};
        }
        for (int32_t id : ids) EXPECT_TRUE(sizes.count(id)) << "bitmap 0x" << std::hex << id;
    }
}

// The source annunciator's images are the legends of the gauge's legend table, in its order: the
// artwork of legend k is the bitmap k after the first, drawn from the SVG named after the legend.
TEST(DisplayStack, SourceLegendsAreTheArtworkOfTheAnnunciatorsImages) {
    GaugeBench bench = makeBench();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    ASSERT_EQ(chain.size(), std::size(kLayers));
    const auto* annunciator = reinterpret_cast<const ELEMENT_ICON*>(chain[ehsi_test::layerIndex("navSourceAnnunciator")]);
    // Ties the number of images to the number of legends, so the loop below neither passes the
    // last declared image nor leaves one unchecked.
    ASSERT_EQ(annunciator->imageCount, static_cast<int32_t>(std::size(kSourceLegendNames)));
    std::map<int32_t, std::string> sources;
    for (const artwork::ManifestEntry& e : artwork::artworkOf("orvane_ehsi").entries)
        sources[static_cast<int32_t>(e.id)] = e.source;
    for (size_t k = 0; k < std::size(kSourceLegendNames); ++k) {
        std::string svg = std::string("source_") + kSourceLegendNames[k] + ".svg";
        // The file names are lower case whatever the legend's spelling: GPS would become
        // source_gps.svg. The cast to unsigned char is needed because tolower is undefined for
        // negative values other than EOF.
        for (char& c : svg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // An id absent from the artwork gives an empty string here, which cannot equal the
        // expected name, so the comparison fails without an exception.
        EXPECT_EQ(sources[annunciator->header.bitmapId + static_cast<int32_t>(k)], svg) << kSourceLegendNames[k];
    }
}

TEST(DisplayStack, OverlaysCoverWhatTheyAreMeantToCover) {
    GaugeBench bench = makeBench();
    const auto sizes = artworkSizes();
    const std::vector<ELEMENT_HEADER*> chain = readChain(bench.module().gauges().at(0));
    ASSERT_EQ(chain.size(), std::size(kLayers));
    const ELEMENT_HEADER* cross = chain[ehsi_test::layerIndex("noSignalCross")];
    const ELEMENT_HEADER* bar = chain[ehsi_test::layerIndex("lateralDeviationBar")];
    const ELEMENT_HEADER* lost = chain[ehsi_test::layerIndex("gpsLostAnnunciator")];
    const auto* station = reinterpret_cast<const ELEMENT_STRING*>(chain[ehsi_test::layerIndex("navStationText")]);

    // The red cross, the top layer, spans the lower deviation scale (x 100 to 224, y 291 to 311)
    // and the lateral bar resting on it.
    const auto [crossWidth, crossHeight] = sizes.at(cross->bitmapId);
    // The cross stands at x 100 and y 291, so these two sums hold for a bitmap of exactly 124 by
    // 20 pixels. Moving the cross and resizing it have to go together.
    EXPECT_EQ(cross->position.x + crossWidth, 224);
    EXPECT_EQ(cross->position.y + crossHeight, 311);
    const auto [barWidth, barHeight] = sizes.at(bar->bitmapId);
    EXPECT_LE(cross->position.x, bar->position.x);
    EXPECT_GE(cross->position.x + crossWidth, bar->position.x + barWidth);
    // A higher index is nearer the top of the chain and is drawn later, so the cross must come
    // after the bar to cover it.
    EXPECT_LT(ehsi_test::layerIndex("lateralDeviationBar"), ehsi_test::layerIndex("noSignalCross"));

    // LNAV lost lies above the station readout and over the left part of its box.
    const auto [lostWidth, lostHeight] = sizes.at(lost->bitmapId);
    EXPECT_LT(ehsi_test::layerIndex("navStationText"), ehsi_test::layerIndex("gpsLostAnnunciator"));
    // The annunciator starts at x 44 and the station box runs from x 47 to 142, so the image must
    // be wider than 3 pixels to reach into the box and narrower than 98 to leave its right part
    // free. The two vertical checks require that the image and the box overlap in height.
    EXPECT_LE(lost->position.x, station->header.position.x);
    EXPECT_GT(lost->position.x + lostWidth, station->header.position.x);
    EXPECT_LT(lost->position.x + lostWidth, station->header.position.x + station->boxSize.x);
    EXPECT_LT(lost->position.y, station->header.position.y + station->boxSize.y);
    EXPECT_GT(lost->position.y + lostHeight, station->header.position.y);
}

// Tries each key alone and then both, since either one must be enough to blank the layers above
// the bezel. Each set gets its own bench, so no failure carries over into the next.
TEST(DisplayStack, PowerFailuresLeaveTheBezelAlone) {
    const std::vector<std::set<int32_t>> failureSets = {{20}, {21}, {20, 21}};
    for (const auto& failures : failureSets) {
        GaugeBench bench = makeBench();
        bench.vars().setWord(VOR1_CODE, 0xC0);  // nothing hidden but the bearing pointers
        for (int32_t key : failures) bench.host().setFailure(key, true);
        const bench::Frame& frame = bench.pass();
        ASSERT_EQ(frame.elements.size(), std::size(kLayers));
        for (size_t i = 0; i < frame.elements.size(); ++i) {
            SCOPED_TRACE(testing::Message() << layerName(i) << " with failure " << *failures.begin()
                                            << (failures.size() > 1 ? " and 21" : ""));
            EXPECT_EQ(frame.elements[i].failed, i != 0);
            if (i != 0) EXPECT_FALSE(frame.elements[i].drawn);
        }
        EXPECT_TRUE(frame.elements[0].drawn);

        for (int32_t key : failures) bench.host().setFailure(key, false);
        // With the keys cleared, a single pass must bring the layers back: the failed state
        // follows the current failures and does not latch. The top layer is checked for being
        // drawn as well.
        const bench::Frame& restored = bench.pass();
        for (const bench::ElementFrame& e : restored.elements) EXPECT_FALSE(e.failed);
        EXPECT_TRUE(bench.element("noSignalCross").drawn);
    }
}

TEST(DisplayStack, HiddenLayersLeaveEveryLayerAboveThemDrawn) {
    GaugeBench bench = makeBench();
    // Fresh: bearing pointers off; NAV1 a VOR without glideslope hides the glideslope pointer and
    // the lateral bar.
    const bench::Frame& frame = bench.pass();
    const std::set<std::string> hidden = {"bearingPointer1", "bearingPointer2", "glideslopePointer",
                                          "lateralDeviationBar"};
    ASSERT_EQ(frame.elements.size(), std::size(kLayers));
    for (size_t i = 0; i < frame.elements.size(); ++i) {
        SCOPED_TRACE(layerName(i));
        EXPECT_EQ(frame.elements[i].hidden, hidden.count(layerName(i)) == 1);
        // Drawn means neither hidden nor failed, not that a picture appears: the shift annunciator
        // has image index -1 until SHFT is pressed and is still expected as drawn here. With
        // bearingPointer1 hidden, headingBugNeedle and the layers further up must not vanish with
        // it.
        EXPECT_EQ(frame.elements[i].drawn, hidden.count(layerName(i)) == 0);
    }
    EXPECT_TRUE(bench.host().problems().empty());

    // With a localizer and glideslope and both pointers on, nothing is hidden.
    bench.vars().setWord(VOR1_CODE, 0xC0);
    ehsi_test::selectBearingSource1(bench, 1);
    // Pointer 1 goes to NAV1 with one BRG press, pointer 2 to ADF with four presses between two of
    // SHFT. The helpers count from the off state, so they suit a bench whose BRG button has not
    // been used yet.
    ehsi_test::selectBearingSource2(bench, 4);
    for (const bench::ElementFrame& e : bench.pass().elements) EXPECT_FALSE(e.hidden) << layerName(e.index);
}

// One bench serves all the cases, so the lit image must follow the variable from pass to pass; the
// step from 1.0 to 0.0 shows it going out again.
TEST(LitBezel, ShowsOnlyWhileThePanelLightsReadExactlyOne) {
    struct Case {
        double lights;
        int imageIndex;
    };
    // The two nextafter values are the closest doubles below and above 1.0 and rule out a
    // comparison with a tolerance. The 2.0 and -1.0 cases rule out a test for merely nonzero, and
    // 0.5 rules out rounding up.
    const Case cases[] = {
        {1.0, 0},  {0.0, -1}, {0.5, -1}, {2.0, -1}, {std::nextafter(1.0, 0.0), -1}, {std::nextafter(1.0, 2.0), -1},
        {-1.0, -1}, {kNaN, -1}, {std::numeric_limits<double>::infinity(), -1},
    };
    GaugeBench bench = makeBench();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lights);
        bench.vars().setFloat(PANEL_LIGHTS, c.lights);
        bench.pass();
        const bench::ElementFrame& lit = bench.element("litBezel");
        // Index 0 selects the icon's single image, so the bitmap shown is 0x1005 + 0; index -1
        // selects none, and the shown bitmap reads -1 as well.
        EXPECT_EQ(lit.iconValue, c.imageIndex);
        EXPECT_EQ(lit.shownBitmap(), c.imageIndex == 0 ? 0x1005 : -1);
        EXPECT_EQ(lit.lookups, 1) << "the panel lights are refreshed on every call";
        // The lit image lies over the plain bezel and does not replace it, so the background must
        // be drawn whether the lights are on or off.
        EXPECT_TRUE(bench.element("bezelBackground").drawn);
    }
}
