/*
 * Decides whether a drawn picture matches its stored PNG and reports the outcome as text, where an
 * empty string means success. The environment is asked first: in update mode the drawn picture
 * becomes the golden and nothing is compared. Otherwise the golden is read and compared, with
 * pixels inside and outside the text boxes counted apart, each against its own tolerance. Picture
 * files go to the output directory only on failure, so the message can name them.
 */
#include "golden_compare.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace golden {

namespace {

// Three significant digits, not three decimals: a share of 0.01234 gives 1.23%.
std::string percent(double share) {
    std::ostringstream out;
    out.precision(3);
    out << 100.0 * share << "%";
    return out.str();
}

}  // namespace

bool updating() {
    const char* value = std::getenv("UPDATE_GOLDENS");
    // Only the exact value 1 counts; unset, empty or "true" leaves the goldens alone.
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
    // A missing golden is a failure, not a reason to create one, so a new or misnamed picture
    // cannot pass unnoticed.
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
    // Runs before the sizes are looked at, so diffImage has to accept two pictures of different
    // size.
    diffImage(actual, expected, tolerance.channelDifference).writePng(diffFile);
    // Pixel counts are reported only for pictures of equal size; otherwise the two sizes are the
    // whole finding.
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
