// Small pictures and frames for the drawing-rule tests: bitmaps drawn as rows of characters, one
// character a pixel, and elements of each kind set up as a module's callbacks would leave them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/host/frame.h"
#include "bench/render/bitmap_source.h"
#include "bench/render/image.h"
#include "contract/panel_abi.h"

namespace render_fixtures {

// Colours of the character pictures, 0x00RRGGBB.
inline const std::map<char, uint32_t>& pictureColours() {
    // The map is kept in order of character code, not in the order written here, and picture()
    // numbers its palette from that order: '#' is 0, '.' is 1, 'b' is 2 and so on up to 'u' at 7.
    // A new character can therefore shift the numbers of the others, so tests should not rely on a
    // fixed palette index.
    static const std::map<char, uint32_t> colours = {
        {'.', 0x000000},  // pure black: the transparent colour
        {'#', 0xFFFFFF},  // white
        {'k', 0x010101},  // near-black, opaque
        {'b', 0x000001},  // black but for the last bit of blue, opaque
        {'r', 0xFF0000}, {'g', 0x00FF00}, {'u', 0x0000FF}, {'s', 0x808080},
    };
    return colours;
}

// The width comes from the first row alone, so rows must be equally long, or the pixel count no
// longer matches width times height. No rows at all give a 0 x 0 bitmap that still has its
// palette.
inline bench::IndexedBitmap picture(const std::vector<std::string>& rows) {
    bench::IndexedBitmap bitmap;
    bitmap.height = static_cast<int>(rows.size());
    bitmap.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    std::map<char, uint8_t> index;
    // The whole palette goes in whether or not the rows use it, so every picture has the same
    // eight entries.
    for (const auto& [c, rgb] : pictureColours()) {
        index[c] = static_cast<uint8_t>(bitmap.palette.size());
        bitmap.palette.push_back(rgb);
    }
    for (const std::string& row : rows) {
        // at() throws std::out_of_range for a character without a colour, so a typing slip in a
        // picture ends the test.
        for (char c : row) bitmap.pixels.push_back(index.at(c));
    }
    return bitmap;
}

// A w x h bitmap of one colour character with the given character at the listed pixels.
inline bench::IndexedBitmap field(int w, int h, char ground, const std::vector<std::pair<int, int>>& marks = {},
                                  char mark = '#') {
    std::vector<std::string> rows(h, std::string(w, ground));
    // Marks are x, y pairs while rows are stored by y first. Both lookups are checked, so a mark
    // outside the field throws.
    for (auto [x, y] : marks) rows.at(y).at(x) = mark;
    return picture(rows);
}

// The part shared by the builders below. The index keeps its default here, because frameOf() sets
// it from the place in the chain.
inline bench::ElementFrame element(int32_t kind, int32_t bitmapId, int32_t x, int32_t y, uint32_t flags = 0) {
    bench::ElementFrame e;
    e.kind = kind;
    e.bitmapId = bitmapId;
    e.x = x;
    e.y = y;
    e.imageFlags = flags;
    e.drawn = true;
    return e;
}

inline bench::ElementFrame staticImage(int32_t id, int32_t x, int32_t y, uint32_t flags = 0) {
    return element(ELEMENT_KIND_STATIC_IMAGE, id, x, y, flags);
}

// The image shown is the bitmap firstId + imageIndex, so 0x40 with index 2 asks for 0x42. An index
// of -1 is allowed and shows nothing.
inline bench::ElementFrame icon(int32_t firstId, int32_t x, int32_t y, int imageCount, int imageIndex) {
    bench::ElementFrame e = element(ELEMENT_KIND_ICON, firstId, x, y);
    e.imageCount = imageCount;
    e.imageIndex = imageIndex;
    e.iconValue = imageIndex;
    return e;
}

// The pivot is given twice: as a point on the face, kept in x and y, and as a point in the bitmap,
// kept in the offsets. Drawing lays the second on the first and turns about it.
inline bench::ElementFrame needle(int32_t id, int32_t pivotX, int32_t pivotY, int32_t bitmapPivotX, int32_t bitmapPivotY,
                                  double angleDeg, uint32_t flags = 0) {
    bench::ElementFrame e = element(ELEMENT_KIND_NEEDLE, id, pivotX, pivotY, flags);
    e.offsetX = bitmapPivotX;
    e.offsetY = bitmapPivotY;
    e.angleDeg = angleDeg;
    return e;
}

inline bench::ElementFrame slider(int32_t id, int32_t x, int32_t y, double valueX, double scaleX, double valueY = 0,
                                  double scaleY = 0) {
    bench::ElementFrame e = element(ELEMENT_KIND_SLIDER, id, x, y);
    e.valueX = valueX;
    e.scaleX = scaleX;
    e.valueY = valueY;
    e.scaleY = scaleY;
    return e;
}

// The defaults mean no shift, no turn and natural size. Callers name just the members they need,
// and such initialisers must follow the order of declaration here.
struct SpriteAxes {
    double valueX = 0, scaleX = 0, valueY = 0, scaleY = 0, valueRotation = 0, scaleRotation = 0;
    float textureScaleX = 1.0f, textureScaleY = 1.0f;
};

// Mask at x, y (the bitmap after the texture), texture centre on centreX, centreY; black keyed out.
inline bench::ElementFrame sprite(int32_t textureId, int32_t x, int32_t y, int32_t centreX, int32_t centreY,
                                  const SpriteAxes& axes, uint32_t flags = IMAGE_TRANSPARENT) {
    bench::ElementFrame e = element(ELEMENT_KIND_SPRITE, textureId, x, y, flags);
    e.offsetX = centreX;
    e.offsetY = centreY;
    e.valueX = axes.valueX;
    e.scaleX = axes.scaleX;
    e.valueY = axes.valueY;
    e.scaleY = axes.scaleY;
    e.valueRotation = axes.valueRotation;
    e.scaleRotation = axes.scaleRotation;
    e.textureScaleX = axes.textureScaleX;
    e.textureScaleY = axes.textureScaleY;
    return e;
}

// A string has no bitmap, hence the id -1. maxChars is the full length in bytes, so that count
// does not shorten the content.
inline bench::ElementFrame text(int32_t x, int32_t y, int w, int h, const std::string& content, uint32_t textColor,
                                uint32_t backgroundColor, uint32_t drawTextFlags = 0x25,
                                const std::string& face = "GLASS GAUGE") {
    bench::ElementFrame e = element(ELEMENT_KIND_STRING, -1, x, y, 0x06);
    e.boxWidth = w;
    e.boxHeight = h;
    e.maxChars = static_cast<int>(content.size());
    e.text = content;
    e.textColor = textColor;
    e.backgroundColor = backgroundColor;
    e.fontFace = face;
    e.fontWeight = 400;
    e.charset = 1;
    e.drawTextFlags = drawTextFlags;
    return e;
}

inline bench::Frame frameOf(std::vector<bench::ElementFrame> elements) {
    bench::Frame frame;
    frame.gauge = "test";
    // The index is the position in the chain, bottom first, and must be set before the vector is
    // moved away. Tests look for it in messages, as in "element 1".
    for (size_t i = 0; i < elements.size(); ++i) elements[i].index = static_cast<int>(i);
    frame.elements = std::move(elements);
    return frame;
}

// The bounding box of pixels that pass `ink` within a rectangle; empty when none does.
struct InkBox {
    // With right and bottom at -1 an empty box has width and height 0, as -1 - 0 + 1 = 0.
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
    // The centre is measured in pixel edges: columns 3 to 4 give 4.0, the line between them, and
    // column 5 alone gives 5.5.
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (top + bottom + 1) / 2.0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The rectangle covers x0 up to but not including x0 + w, and the same for y. The result is in
// image coordinates, not relative to x0, y0.
template <typename Ink>
InkBox inkBox(const bench::Image& image, int x0, int y0, int w, int h, Ink ink) {
    InkBox box;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (!ink(image.argb(x, y))) continue;
            // The first hit must set all four sides. Starting from the default 0, min() would hold
            // left and top at 0 for ink that begins further in.
            if (box.count == 0) {
                box.left = box.right = x;
                box.top = box.bottom = y;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.count;
        }
    }
    return box;
}

inline int red(uint32_t argb) { return (argb >> 16) & 0xFF; }
inline int green(uint32_t argb) { return (argb >> 8) & 0xFF; }
inline int blue(uint32_t argb) { return argb & 0xFF; }
inline int alpha(uint32_t argb) { return argb >> 24; }

}  // namespace render_fixtures
