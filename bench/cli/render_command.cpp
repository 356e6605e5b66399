// bench render: one gauge driven by hand, drawn to a PNG.
#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "bench/render/renderer.h"
#include "bench/host/token_kinds.h"
#include "commands.h"
#include "inputs_options.h"

namespace bench {

namespace {

// The options that belong to render alone; those shared with other commands are collected in
// ManualInputs.
struct RenderArgs {
    std::string modulePath;
    std::string output;
    double scale = 1.0;
    int widthPx = 0, heightPx = 0;  // 0: the gauge's own face size
};

double parseScale(const std::string& text) {
    char* end = nullptr;
    const double scale = std::strtod(text.c_str(), &end);
    // strtod leaves end at the first character it did not read, so "2x" is refused. The range is
    // written as a negated test because comparisons with NaN are false, which refuses "nan" as
    // well.
    if (text.empty() || *end != '\0' || !(scale >= 1.0 && scale <= kMaxScale))
        throw UsageError("--scale takes a number from 1 to " + std::to_string(static_cast<int>(kMaxScale)) + ", not '" + text + "'");
    return scale;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because the second
// part, "600x2", is not a whole number.
void parseSize(const std::string& text, RenderArgs& args) {
    const size_t x = text.find('x');
    auto side = [&](const std::string& part) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success; a leftover ERANGE would
        // refuse a good number.
        errno = 0;
        const long value = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || errno == ERANGE || value < 1 || value > kMaxImageSidePx)
            throw UsageError("--size takes WIDTHxHEIGHT in pixels (1 to " + std::to_string(kMaxImageSidePx) + "), not '" + text + "'");
        return static_cast<int>(value);
    };
    // Must come before the split: with no x found, x + 1 wraps to 0 and the whole text would be
    // taken as the height.
    if (x == std::string::npos) throw UsageError("--size takes WIDTHxHEIGHT, not '" + text + "'");
    args.widthPx = side(text.substr(0, x));
    args.heightPx = side(text.substr(x + 1));
}

}  // namespace

// Parses everything before touching the panel, then loads, places and runs the gauge, and draws
// its last frame. Problems the panel reports do not hold back the picture: it is written first,
// and the result is then 1 instead of 0.
int renderCommand(const std::vector<std::string>& args, std::ostream& out) {
    ManualInputs inputs;
    RenderArgs render;
    for (size_t i = 0; i < args.size(); ++i) {
        // The shared options get the first look. takeInputOption moves i on to the value it used,
        // so the loop's own step lands on the next option.
        if (takeInputOption(args, i, inputs)) continue;
        const std::string& arg = args[i];
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--scale" || arg == "--size";
        // Checked once here, so that the ++i in the branches below cannot run past the end.
        if (takesValue && i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
        if (arg == "-o" || arg == "--output") {
            render.output = args[++i];
        } else if (arg == "--scale") {
            render.scale = parseScale(args[++i]);
        } else if (arg == "--size") {
            parseSize(args[++i], render);
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (!render.modulePath.empty()) {
            throw UsageError("one module only, not also '" + arg + "'");
        } else {
            render.modulePath = arg;
        }
    }
    if (render.modulePath.empty()) throw UsageError("name a module file");
    if (render.output.empty()) throw UsageError("name the PNG to write with -o FILE");

    Panel panel;
    if (inputs.callbackTimeoutS) panel.setCallTimeout(*inputs.callbackTimeoutS);
    Module& module = panel.load(render.modulePath);
    // Tokens, blocks and failures are set before the gauge is placed, so they already hold at its
    // first pass.
    applyInputs(panel, inputs);
    Gauge& gauge = panel.place(module, inputs.gauge);
    const std::vector<AppliedKeyEvent> keyEvents = runInputs(panel, gauge, inputs);

    const std::unique_ptr<BitmapSource> bitmaps = bitmapSourceFor(module);
    // Width 0 means --size was not given, as parseSize accepts nothing below 1. The face size is
    // read from the last frame, so this has to follow runInputs.
    if (render.widthPx == 0) std::tie(render.widthPx, render.heightPx) = faceSize(gauge.lastFrame(), *bitmaps);
    RenderNotes notes;
    const Image image = renderFrame(gauge.lastFrame(), *bitmaps, render.widthPx, render.heightPx, {.scale = render.scale}, &notes);
    image.writePng(render.output);

    out << render.output << ": gauge " << gauge.name() << ", face " << render.widthPx << " x " << render.heightPx
        << ", picture " << image.width() << " x " << image.height() << "\n";
    for (const AppliedKeyEvent& a : keyEvents) {
        out << "key event " << keyEventText(a.event.id) << ":" << static_cast<int32_t>(a.event.value);
        if (a.token != 0) out << " -> " << tokenName(a.token) << " = " << a.value;
        out << "\n";
    }
    for (const FontChoice& font : notes.fonts) out << "font " << describe(font) << "\n";
    for (const std::string& skipped : notes.skipped) out << "not drawn: " << skipped << "\n";
    // Collected before the panel is closed, so the exit code reflects the run and not the closing.
    const std::vector<std::string> problems = panel.problems();
    for (const std::string& problem : problems) out << "problem: " << problem << "\n";
    panel.close();
    return problems.empty() ? 0 : 1;
}

}  // namespace bench
