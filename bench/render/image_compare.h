// Two pictures compared pixel by pixel, with texts and everything else counted apart: glyph edges
// move with the font's hinting, so a text box may differ in a good share of its pixels; outside
// the text boxes the picture is artwork placed by the drawing rules, and a handful of differing
// pixels there means a layer moved, turned or went missing. The golden-picture tests and
// `bench compare` both count with this.
#pragma once

#include <vector>

#include "bench/host/frame.h"
#include "bench/render/image.h"

namespace bench {

struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;  // picture pixels
};

struct Tolerance {
    int channelDifference = 48;  // a pixel differs when a channel (alpha included) is off by more
    double layerShare = 0.0001;  // share of the pixels outside the text boxes that may differ
    double textShare = 0.15;     // share of the pixels inside the text boxes that may differ
};

struct Comparison {
    bool sameSize = false;
    long layerDiffering = 0, layerTotal = 0;  // outside the text boxes
    long textDiffering = 0, textTotal = 0;    // inside them
    int largestDifference = 0;                // of any channel in any pixel
    long differing() const { return layerDiffering + textDiffering; }
    double layerShare() const { return layerTotal ? static_cast<double>(layerDiffering) / layerTotal : 0.0; }
    double textShare() const { return textTotal ? static_cast<double>(textDiffering) / textTotal : 0.0; }
    bool within(const Tolerance& t) const { return sameSize && layerShare() <= t.layerShare && textShare() <= t.textShare; }
};

// Counts the pixels of `actual` whose largest channel difference from `expected` exceeds
// `channelDifference`, inside and outside the boxes. Pictures of different sizes are not
// counted (sameSize false).
Comparison compareImages(const Image& actual, const Image& expected, const std::vector<PixelBox>& textBoxes,
                         int channelDifference);

// The expected picture dimmed, with every differing pixel in bright magenta (and, when the sizes
// differ, everything outside the common part).
Image diffImage(const Image& actual, const Image& expected, int channelDifference);

// The boxes of the frame's string elements in picture pixels at `scale` (rounded outwards), of
// those drawn in this frame only, or of every string the gauge declares.
enum class StringsTaken { drawn, all };
std::vector<PixelBox> textBoxes(const Frame& frame, double scale, StringsTaken which);

}  // namespace bench
