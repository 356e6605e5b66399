#include "golden_compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace golden {

namespace {

int largestChannelDifference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

std::vector<bool> textMask(int width, int height, const std::vector<Box>& boxes) {
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    for (const Box& box : boxes) {
        for (int y = std::max(0, box.y); y < std::min(height, box.y + box.height); ++y)
            for (int x = std::max(0, box.x); x < std::min(width, box.x + box.width); ++x)
                mask[static_cast<size_t>(y) * width + x] = true;
    }
    return mask;
}

std::string percent(double share) {
    std::ostringstream out;
    out.precision(3);
    out << 100.0 * share << "%";
    return out.str();
}

}  // namespace

Comparison compare(const bench::Image& actual, const bench::Image& expected, const std::vector<Box>& textBoxes,
                   int channelDifference) {
    Comparison result;
    result.sameSize = actual.width() == expected.width() && actual.height() == expected.height();
    if (!result.sameSize) return result;
    const std::vector<bool> inText = textMask(actual.width(), actual.height(), textBoxes);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int d = largestChannelDifference(actual.argb(x, y), expected.argb(x, y));
            result.largestDifference = std::max(result.largestDifference, d);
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

bench::Image diffImage(const bench::Image& actual, const bench::Image& expected, int channelDifference) {
    const int w = std::max(actual.width(), expected.width()), h = std::max(actual.height(), expected.height());
    bench::Image diff(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inBoth = x < actual.width() && y < actual.height() && x < expected.width() && y < expected.height();
            if (!inBoth || largestChannelDifference(actual.argb(x, y), expected.argb(x, y)) > channelDifference) {
                diff.setArgb(x, y, 0xFFFF00FF);
                continue;
            }
            const uint32_t p = expected.argb(x, y);
            const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 / 4;
            diff.setArgb(x, y, 0xFF000000u | (grey << 16) | (grey << 8) | grey);
        }
    }
    return diff;
}

bool updating() {
    const char* value = std::getenv("UPDATE_GOLDENS");
    return value && std::strcmp(value, "1") == 0;
}

std::string check(const bench::Image& actual, const std::vector<Box>& textBoxes, const std::string& name,
                  const std::filesystem::path& goldenDir, const std::filesystem::path& outputDir,
                  const Tolerance& tolerance) {
    const std::filesystem::path goldenFile = goldenDir / (name + ".png");
    if (updating()) {
        std::filesystem::create_directories(goldenDir);
        actual.writePng(goldenFile);
        return "";
    }
    std::filesystem::create_directories(outputDir);
    const std::filesystem::path actualFile = outputDir / (name + ".actual.png");
    const std::filesystem::path diffFile = outputDir / (name + ".diff.png");
    std::ostringstream message;
    if (!std::filesystem::exists(goldenFile)) {
        actual.writePng(actualFile);
        message << "no golden picture " << goldenFile.string() << "; the picture drawn is " << actualFile.string()
                << " (run with UPDATE_GOLDENS=1 to store it)";
        return message.str();
    }
    const bench::Image expected = bench::Image::readPng(goldenFile);
    const Comparison result = compare(actual, expected, textBoxes, tolerance.channelDifference);
    if (result.within(tolerance)) return "";
    actual.writePng(actualFile);
    diffImage(actual, expected, tolerance.channelDifference).writePng(diffFile);
    if (!result.sameSize) {
        message << name << ": drawn " << actual.width() << " x " << actual.height() << ", golden " << expected.width()
                << " x " << expected.height();
    } else {
        message << name << ": pixels that differ by more than " << tolerance.channelDifference << " (largest "
                << result.largestDifference << "): " << result.layerDiffering << " of " << result.layerTotal
                << " outside the text boxes (" << percent(result.layerShare()) << ", allowed "
                << percent(tolerance.layerShare) << "), " << result.textDiffering << " of " << result.textTotal
                << " inside (" << percent(result.textShare()) << ", allowed " << percent(tolerance.textShare) << ")";
    }
    message << "\n  golden: " << goldenFile.string() << "\n  drawn:  " << actualFile.string() << "\n  diff:   "
            << diffFile.string() << "\n  (UPDATE_GOLDENS=1 rewrites the golden once the new picture is right)";
    return message.str();
}

}  // namespace golden
