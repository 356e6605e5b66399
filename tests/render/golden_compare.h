// Comparing a drawn picture with its golden PNG. Texts and everything else are held to different
// standards: glyph edges move with the font's hinting, so a text box may differ in a good share
// of its pixels; outside the text boxes the picture is artwork placed by the drawing rules, and
// a handful of differing pixels there means a layer moved, turned or went missing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/render/image.h"

namespace golden {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;  // picture pixels
};

struct Tolerance {
    int channelDifference = 48;  // a pixel differs when a channel (alpha included) is off by more
    double layerShare = 0.0001;  // share of the pixels outside the text boxes that may differ
    double textShare = 0.15;     // share of the pixels inside the text boxes that may differ
};

struct Comparison {
    bool sameSize = false;
    long layerDiffering = 0, layerTotal = 0;
    long textDiffering = 0, textTotal = 0;
    int largestDifference = 0;
    double layerShare() const { return layerTotal ? static_cast<double>(layerDiffering) / layerTotal : 0.0; }
    double textShare() const { return textTotal ? static_cast<double>(textDiffering) / textTotal : 0.0; }
    bool within(const Tolerance& t) const { return sameSize && layerShare() <= t.layerShare && textShare() <= t.textShare; }
};

Comparison compare(const bench::Image& actual, const bench::Image& expected, const std::vector<Box>& textBoxes,
                   int channelDifference);

// The expected picture dimmed, with every differing pixel in bright magenta.
bench::Image diffImage(const bench::Image& actual, const bench::Image& expected, int channelDifference);

// True when UPDATE_GOLDENS=1 is set: goldens are rewritten instead of compared.
bool updating();

// Compares `actual` with `<goldenDir>/<name>.png`. On a mismatch writes `<name>.actual.png` and
// `<name>.diff.png` into `outputDir` and returns a message naming them; returns "" when the
// picture matches (or the golden was rewritten).
std::string check(const bench::Image& actual, const std::vector<Box>& textBoxes, const std::string& name,
                  const std::filesystem::path& goldenDir, const std::filesystem::path& outputDir,
                  const Tolerance& tolerance);

}  // namespace golden
