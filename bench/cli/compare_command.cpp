// bench compare: two pictures of a gauge (of two builds, or a golden and a new drawing) compared
// pixel by pixel, the counts inside and outside the gauge's text boxes when a gauge is named.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>

#include "bench/render/image_compare.h"
#include "bench/render/renderer.h"
#include "bench/scenario/flight.h"
#include "commands.h"
#include "gauges_folder.h"
#include "inputs_options.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxChannelDifference = 255;
constexpr double kScaleSteps = 100.0;  // scales are found to a hundredth where they can be

struct CompareArgs {
    std::vector<fs::path> pictures;
    std::optional<fs::path> diff;
    std::optional<std::string> gauge;
    std::optional<fs::path> gaugesDir;
    int threshold = 0;
};

int parseThreshold(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < 0 || value >= kMaxChannelDifference)
        throw UsageError("--threshold takes a channel difference from 0 to " + std::to_string(kMaxChannelDifference - 1) +
                         ", not '" + text + "'");
    return static_cast<int>(value);
}

CompareArgs parseArgs(const std::vector<std::string>& args) {
    CompareArgs c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& { return valueOf(args, i); };
        if (a == "--diff") c.diff = value();
        else if (a == "--gauge") c.gauge = value();
        else if (a == "--gauges") c.gaugesDir = value();
        else if (a == "--threshold") c.threshold = parseThreshold(value());
        else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
        else c.pictures.push_back(a);
    }
    if (c.pictures.size() != 2)
        throw UsageError("name two PNG files to compare (" + std::to_string(c.pictures.size()) + " given)");
    return c;
}

// A module and gauge named as a module file, MODULE!GAUGE, a module's name or a gauge's name
// (the last three found in the gauges folder).
struct NamedGauge {
    fs::path module;
    std::string gauge;  // empty: the module's first
};

NamedGauge findGauge(const std::string& name, const fs::path& gaugesDir) {
    const size_t bang = name.find('!');
    const std::string modulePart = bang == std::string::npos ? name : name.substr(0, bang);
    const std::string gaugePart = bang == std::string::npos ? "" : name.substr(bang + 1);
    std::error_code ec;
    if (fs::is_regular_file(modulePart, ec)) return {modulePart, gaugePart};
    if (const std::optional<fs::path> file = scenario::moduleFile(scenario::gaugeFolder(gaugesDir), modulePart)) return {*file, gaugePart};
    if (bang == std::string::npos) {
        for (const auto& entry : fs::directory_iterator(gaugesDir, ec)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file(ec) || (extension != ".so" && extension != ".gau")) continue;
            Panel probe;
            try {
                if (probe.load(entry.path()).gauge(name)) return {entry.path(), name};
            } catch (const std::exception&) {
                // Not a module this bench can load: not the one named.
            }
        }
    }
    throw UsageError("--gauge " + name + ": no such module file, nor a module or gauge of that name in " + gaugesDir.string());
}

// The text boxes of the gauge in a picture of its face at whatever scale the picture was drawn.
struct GaugeBoxes {
    std::string gauge;
    double scale = 1.0;
    std::vector<PixelBox> boxes;
    std::vector<std::string> problems;
};

GaugeBoxes gaugeTextBoxes(const NamedGauge& named, const fs::path& picture, const Image& image) {
    Panel host;
    Module& module = host.load(named.module);
    Gauge& gauge = host.place(module, named.gauge);
    ManualInputs none;
    runInputs(host, gauge, none);
    const std::unique_ptr<BitmapSource> bitmaps = bitmapSourceFor(module);
    const auto [faceWidth, faceHeight] = faceSize(gauge.lastFrame(), *bitmaps);
    // The renderer draws a face of W x H at scale S as ceil(W*S) x ceil(H*S) pixels.
    double scale = static_cast<double>(image.width()) / faceWidth;
    // A picture drawn at scale 1.5 is 488 pixels wide, not 487.5: take the round scale that
    // gives the picture's size when there is one.
    const double roundScale = std::round(scale * kScaleSteps) / kScaleSteps;
    if (std::ceil(faceWidth * roundScale) == image.width() && std::ceil(faceHeight * roundScale) == image.height())
        scale = roundScale;
    if (scale < 1.0 || std::abs(std::ceil(faceHeight * scale) - image.height()) > 1.0) {
        std::ostringstream message;
        message << picture.string() << " is " << image.width() << " x " << image.height() << " pixels, not the face of gauge "
                << gauge.name() << " (" << faceWidth << " x " << faceHeight << ") at any scale; compare without --gauge";
        throw UsageError(message.str());
    }
    return {gauge.name(), scale, textBoxes(gauge.lastFrame(), scale, StringsTaken::all), host.problems()};
}

std::string percent(long part, long whole) {
    std::ostringstream out;
    out.precision(3);
    out << (whole ? 100.0 * static_cast<double>(part) / whole : 0.0) << "%";
    return out.str();
}

int compareImagesOf(const CompareArgs& c, std::ostream& out) {
    const Image first = Image::readPng(c.pictures[0]);
    const Image second = Image::readPng(c.pictures[1]);
    const std::string both = c.pictures[0].string() + " and " + c.pictures[1].string();
    if (first.width() != second.width() || first.height() != second.height()) {
        std::ostringstream message;
        message << both << " are not the same size (" << first.width() << " x " << first.height() << ", "
                << second.width() << " x " << second.height() << ")";
        throw UsageError(message.str());
    }
    std::optional<GaugeBoxes> gauge;
    if (c.gauge) gauge = gaugeTextBoxes(findGauge(*c.gauge, c.gaugesDir.value_or(defaultGaugesDir())), c.pictures[0], first);

    const Comparison result = compareImages(first, second, gauge ? gauge->boxes : std::vector<PixelBox>{}, c.threshold);
    if (c.diff) diffImage(first, second, c.threshold).writePng(*c.diff);  // before anything is said of it
    const long total = result.layerTotal + result.textTotal;
    out << both << ": " << first.width() << " x " << first.height() << " pixels, " << result.differing() << " of " << total
        << " differ (" << percent(result.differing(), total) << ") by more than " << c.threshold
        << " in a channel; largest difference " << result.largestDifference << "\n";
    if (gauge) {
        out << "  inside the " << gauge->boxes.size() << " text boxes of gauge " << gauge->gauge << " (scale " << gauge->scale
            << "): " << result.textDiffering << " of " << result.textTotal << " (" << percent(result.textDiffering, result.textTotal)
            << ")\n  outside them: " << result.layerDiffering << " of " << result.layerTotal << " ("
            << percent(result.layerDiffering, result.layerTotal) << ")\n";
        for (const std::string& problem : gauge->problems) out << "  problem: " << problem << "\n";
    }
    if (c.diff) out << "diff: " << c.diff->string() << " (the second picture dimmed, differing pixels in magenta)\n";
    out << (result.differing() == 0 ? "identical\n" : "different\n");
    return result.differing() == 0 ? 0 : 1;
}

}  // namespace

int compareCommand(const std::vector<std::string>& args, std::ostream& out) {
    const CompareArgs c = parseArgs(args);
    try {
        return compareImagesOf(c, out);
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        // Exit 1 means "they differ"; a comparison that could not be made is the caller's to mend.
        throw UsageError(e.what());
    }
}

}  // namespace bench
