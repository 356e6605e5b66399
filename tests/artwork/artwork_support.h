#pragma once
// What the artwork tests share: the manifests, the built bitmaps, pixel boxes and colour classes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/render/bmp_reader.h"
#include "support/artwork_manifest.h"

namespace artwork {

// The built bitmap of an id, read once; throws when the id is not in a manifest.
const bench::IndexedBitmap& bitmap(uint32_t id);

// Pixel box with inclusive corners.
struct Box {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

constexpr uint32_t rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
constexpr int red(uint32_t c) { return int(c >> 16) & 0xFF; }
constexpr int green(uint32_t c) { return int(c >> 8) & 0xFF; }
constexpr int blue(uint32_t c) { return int(c) & 0xFF; }

constexpr uint32_t kPureBlack = rgb(0, 0, 0);
constexpr uint32_t kFace = rgb(8, 8, 8);
constexpr uint32_t kMaskDisc = rgb(1, 1, 1);
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kGreen = rgb(0, 255, 0);
constexpr uint32_t kMagenta = rgb(255, 0, 255);
constexpr uint32_t kAmber = rgb(255, 128, 0);

// A named test on one colour, for tables of cases and readable failures.
struct ColourClass {
    const char* name;
    bool (*matches)(uint32_t);
};

extern const ColourClass kNonBlack;
extern const ColourClass kBrightWhite;     // white and near-white marks
extern const ColourClass kLegendGrey;      // unlit bezel lettering, neither white nor frame grey
extern const ColourClass kLitGround;       // green ground of a lit legend
extern const ColourClass kStrongGreen;
extern const ColourClass kStrongRed;
extern const ColourClass kStrongBlue;
extern const ColourClass kNotPureGreenHue;   // anything but black-to-green
extern const ColourClass kNotPureRedHue;     // anything but black-to-red
extern const ColourClass kNotNeutral;        // anything but a grey
extern const ColourClass kAmberExact;

// Pixel (x, y) of `bmp` as "x, y (#RRGGBB)", for failure messages.
std::string describe(const bench::IndexedBitmap& bmp, int x, int y);

}  // namespace artwork
