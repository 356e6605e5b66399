/*
 * Judges two pictures by the largest channel difference of each pixel and counts text areas apart
 * from the rest. compareImages turns the boxes into a mask and adds each pixel to the text or the
 * layer counts; diffImage uses the same measure to show where the pictures differ. textBoxes makes
 * the boxes from a frame's string elements, and its scale has to be that of the pictures for the
 * mask to fall on the texts.
 */
#include "bench/render/image_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "contract/panel_abi.h"

namespace bench {

namespace {

constexpr uint32_t kDiffMagenta = 0xFFFF00FF;
constexpr uint32_t kDiffDimming = 4;  // the unchanged pixels at a quarter of their grey

// Goes through all four bytes, so alpha counts like a colour: 0xFF102030 against 0xFF104028
// differs by 32 in green and 8 in blue, which gives 32.
int largestChannelDifference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

// A mask counts a pixel once even where boxes overlap. Boxes are clipped to the picture: one at x
// -3 with width 10 marks columns 0 to 6.
std::vector<bool> textMask(int width, int height, const std::vector<PixelBox>& boxes) {
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    for (const PixelBox& box : boxes) {
        for (int y = std::max(0, box.y); y < std::min(height, box.y + box.height); ++y)
            for (int x = std::max(0, box.x); x < std::min(width, box.x + box.width); ++x)
                mask[static_cast<size_t>(y) * width + x] = true;
    }
    return mask;
}

}  // namespace

Comparison compareImages(const Image& actual, const Image& expected, const std::vector<PixelBox>& textBoxes,
                         int channelDifference) {
    Comparison result;
    result.sameSize = actual.width() == expected.width() && actual.height() == expected.height();
    // The counts stay zero here and so do the shares, which is why within() also asks for
    // sameSize.
    if (!result.sameSize) return result;
    const std::vector<bool> inText = textMask(actual.width(), actual.height(), textBoxes);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int d = largestChannelDifference(actual.argb(x, y), expected.argb(x, y));
            result.largestDifference = std::max(result.largestDifference, d);
            // The limit itself still passes: with 48, a difference of 48 is accepted and 49 is
            // counted.
            const bool differs = d > channelDifference;
            if (inText[static_cast<size_t>(y) * actual.width() + x]) {
                ++result.textTotal;
                result.textDiffering += differs;
            } else {
                ++result.layerTotal;
                result.layerDiffering += differs;
            }
        }
    }
    return result;
}

Image diffImage(const Image& actual, const Image& expected, int channelDifference) {
    const int w = std::max(actual.width(), expected.width()), h = std::max(actual.height(), expected.height());
    Image diff(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inBoth = x < actual.width() && y < actual.height() && x < expected.width() && y < expected.height();
            // inBoth is tested first because argb() throws outside a picture.
            if (!inBoth || largestChannelDifference(actual.argb(x, y), expected.argb(x, y)) > channelDifference) {
                diff.setArgb(x, y, kDiffMagenta);
                continue;
            }
            const uint32_t p = expected.argb(x, y);
            // The mean of the premultiplication-free channels, then a quarter of it: white becomes
            // 765 / 3 / 4 = 63.
            const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 / kDiffDimming;
            diff.setArgb(x, y, 0xFF000000u | (grey << 16) | (grey << 8) | grey);
        }
    }
    return diff;
}

std::vector<PixelBox> textBoxes(const Frame& frame, double scale, StringsTaken which) {
    std::vector<PixelBox> boxes;
    for (const ElementFrame& e : frame.elements) {
        if (e.kind != ELEMENT_KIND_STRING || (which == StringsTaken::drawn && !e.drawn)) continue;
        const int left = static_cast<int>(std::floor(e.x * scale)), top = static_cast<int>(std::floor(e.y * scale));
        // Rounds the far edge, not the width, so the box covers every pixel touched: x 5 and width
        // 7 at scale 1.5 span 7.5 to 18, giving left 7 and width 11.
        const int right = static_cast<int>(std::ceil((e.x + e.boxWidth) * scale));
        const int bottom = static_cast<int>(std::ceil((e.y + e.boxHeight) * scale));
        boxes.push_back({left, top, right - left, bottom - top});
    }
    return boxes;
}

}  // namespace bench
