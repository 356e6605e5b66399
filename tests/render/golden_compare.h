// Comparing a drawn picture with its golden PNG, by the bench's own picture comparison
// (bench/render/image_compare.h, which `bench compare` uses too): failures write the drawn
// picture and a diff beside the test's build, UPDATE_GOLDENS=1 rewrites the goldens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/render/image_compare.h"

namespace golden {

using Box = bench::PixelBox;
using Tolerance = bench::Tolerance;
using Comparison = bench::Comparison;
using bench::diffImage;

inline Comparison compare(const bench::Image& actual, const bench::Image& expected, const std::vector<Box>& textBoxes,
                          int channelDifference) {
    return bench::compareImages(actual, expected, textBoxes, channelDifference);
}

// True when UPDATE_GOLDENS=1 is set: goldens are rewritten instead of compared.
bool updating();

// Compares `actual` with `<goldenDir>/<name>.png`. On a mismatch writes `<name>.actual.png` and
// `<name>.diff.png` into `outputDir` and returns a message naming them; returns "" when the
// picture matches (or the golden was rewritten).
std::string check(const bench::Image& actual, const std::vector<Box>& textBoxes, const std::string& name,
                  const std::filesystem::path& goldenDir, const std::filesystem::path& outputDir,
                  const Tolerance& tolerance);

}  // namespace golden
