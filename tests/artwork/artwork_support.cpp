/*
 * Finds built bitmaps by id for the tests and defines the colour classes the tests look for.
 * bitmap() searches the manifest entries, reads the file on first use and keeps the result, so
 * later calls for the same id share one picture; an id in no manifest throws. The classes are
 * predicates on a single colour, some exact and some with thresholds that leave room for blended
 * or rounded shades.
 */
#include "artwork_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace artwork {

const bench::IndexedBitmap& bitmap(uint32_t id) {
    // References handed out stay valid while the cache lives: nothing is erased, and std::map does
    // not move its elements when others are added.
    static std::map<uint32_t, bench::IndexedBitmap> cache;
    if (auto found = cache.find(id); found != cache.end()) return found->second;
    for (const auto& entry : allEntries())
        if (entry.id == id) return cache.emplace(id, bench::readBmp(entry.bitmapFile)).first->second;
    throw std::runtime_error("bitmap " + hexId(id) + " is in no artwork manifest");
}

std::string describe(const bench::IndexedBitmap& bmp, int x, int y) {
    char text[48];
    std::snprintf(text, sizeof text, "%d, %d (#%06X)", x, y, static_cast<unsigned>(bmp.rgb(x, y)));
    return text;
}

namespace {
int maxChannel(uint32_t c) { return std::max({red(c), green(c), blue(c)}); }
int minChannel(uint32_t c) { return std::min({red(c), green(c), blue(c)}); }
// Allows a spread of 12 between the channels: 200, 205, 212 is neutral, 200, 205, 213 is not.
bool neutral(uint32_t c) { return maxChannel(c) - minChannel(c) <= 12; }
}  // namespace

const ColourClass kNonBlack{"not pure black", [](uint32_t c) { return c != kPureBlack; }};
// Starts one level above the top of kLegendGrey, so no colour is in both classes.
const ColourClass kBrightWhite{"white", [](uint32_t c) { return minChannel(c) >= 236; }};
const ColourClass kLegendGrey{"legend grey",
                              [](uint32_t c) { return neutral(c) && minChannel(c) >= 190 && maxChannel(c) <= 235; }};
const ColourClass kLitGround{"lit green ground", [](uint32_t c) {
                                 return green(c) >= 120 && green(c) >= red(c) + 80 && green(c) >= blue(c) + 80;
                             }};
const ColourClass kStrongGreen{"green", [](uint32_t c) { return green(c) >= 200 && red(c) <= 60 && blue(c) <= 60; }};
const ColourClass kStrongRed{"red", [](uint32_t c) { return red(c) >= 200 && green(c) <= 60 && blue(c) <= 60; }};
const ColourClass kStrongBlue{"blue", [](uint32_t c) { return blue(c) >= 200 && red(c) <= 100 && green(c) <= 160; }};
const ColourClass kNotPureGreenHue{"other than a shade of green",
                                   [](uint32_t c) { return red(c) != 0 || blue(c) != 0; }};
const ColourClass kNotPureRedHue{"other than a shade of red", [](uint32_t c) { return green(c) != 0 || blue(c) != 0; }};
const ColourClass kNotNeutral{"not grey", [](uint32_t c) { return !neutral(c); }};
const ColourClass kAmberExact{"amber 255, 128, 0", [](uint32_t c) { return c == kAmber; }};

}  // namespace artwork
