/*
 * Encodes pictures as a looping GIF whose frames share one fixed palette, so a pixel's index is
 * computed from its colour with no table search. The first add() calls start(), which opens the
 * output and writes the header and the loop block; every frame then goes out as a control block,
 * an image descriptor and its rows. finish() closes the encoder and only then commits the file.
 * giflib writes through a callback into the AtomicFile's stream, so the stream must outlive the
 * encoder.
 */
#include "bench/render/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "bench/files/atomic_file.h"

namespace bench {

namespace {

constexpr int kCubeLevels = 6;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;  // 216
constexpr int kGreyLevels = 40;
constexpr int kPaletteSize = 256;
// Indices 0 to 215 are the cube and 216 to 255 the greys. Both conversion functions depend on this
// split filling a byte exactly.
static_assert(kCubeSize + kGreyLevels == kPaletteSize);
// A colour whose channels differ by no more than this is drawn from the grey ramp.
constexpr int kGreyToleranceLevels = 10;
constexpr int kColourBits = 8;

// Rounds to the nearest of the six levels: channel 128 gives (640 + 127) / 255 = 3, which
// cubeValue turns into 153.
int cubeLevel(int channel) { return (channel * (kCubeLevels - 1) + 127) / 255; }
int cubeValue(int level) { return level * 255 / (kCubeLevels - 1); }
// 255 / 39 is not a whole number, so this rounds: level 20 gives 5119 / 39 = 131. The ends stay
// exactly 0 and 255.
int greyValue(int level) { return (level * 255 + (kGreyLevels - 1) / 2) / (kGreyLevels - 1); }

// GifErrorString returns null for a code it does not know, and a string must not be built from
// null.
std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

// giflib's output callback. Returning less than `length` is how a failed stream reaches giflib,
// whose own call then reports GIF_ERROR.
int writeToStream(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::ostream*>(gif->UserData);
    out->write(reinterpret_cast<const char*>(bytes), length);
    return *out ? length : 0;
}

}  // namespace

uint8_t gifPaletteIndex(uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    // A spread of up to 10 between the channels counts as grey: 0x808488 spreads 8, weighs to grey
    // 131 and gets index 216 + 20 = 236.
    if (std::max({r, g, b}) - std::min({r, g, b}) <= kGreyToleranceLevels) {
        const int grey = (r * 299 + g * 587 + b * 114 + 500) / 1000;
        return static_cast<uint8_t>(kCubeSize + (grey * (kGreyLevels - 1) + 127) / 255);
    }
    // The three levels form a base-6 number with red as the highest digit: 0xFF8000 has levels 5,
    // 3, 0 and so index 198.
    return static_cast<uint8_t>((cubeLevel(r) * kCubeLevels + cubeLevel(g)) * kCubeLevels + cubeLevel(b));
}

uint32_t gifPaletteColour(uint8_t index) {
    if (index >= kCubeSize) {
        const auto v = static_cast<uint32_t>(greyValue(index - kCubeSize));
        return (v << 16) | (v << 8) | v;
    }
    // Takes the base-6 digits apart again: 198 gives b 0, g 3, r 5, which is the colour 0xFF9900.
    const int b = index % kCubeLevels, g = index / kCubeLevels % kCubeLevels, r = index / (kCubeLevels * kCubeLevels);
    return (static_cast<uint32_t>(cubeValue(r)) << 16) | (static_cast<uint32_t>(cubeValue(g)) << 8) |
           static_cast<uint32_t>(cubeValue(b));
}

// Owns both giflib objects. The palette is freed separately because giflib copies the colour map
// it is given.
struct GifWriter::Encoder {
    GifFileType* gif = nullptr;
    ColorMapObject* palette = nullptr;
    // Closing may still write to the stream. GifWriter declares out_ before encoder_, so the
    // encoder is destroyed while the stream still exists.
    ~Encoder() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        if (palette != nullptr) GifFreeMapObject(palette);
    }
};

GifWriter::GifWriter(std::filesystem::path file, int delayCs) : file_(std::move(file)), delayCs_(delayCs) {}

GifWriter::~GifWriter() = default;  // an unfinished animation leaves no file

void GifWriter::start(int widthPx, int heightPx) {
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    try {
        out_ = std::make_unique<AtomicFile>(file_);
    } catch (const OutputFileError& e) {
        throw RenderError(e.what());
    }
    encoder_ = std::make_unique<Encoder>();
    std::array<GifColorType, kPaletteSize> colours{};
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint32_t c = gifPaletteColour(static_cast<uint8_t>(i));
        colours[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
    }
    encoder_->palette = GifMakeMapObject(kPaletteSize, colours.data());
    int error = 0;
    encoder_->gif = EGifOpen(&out_->stream(), writeToStream, &error);
    // The Encoder already owns whichever of the two was made, so throwing here releases it.
    if (encoder_->palette == nullptr || encoder_->gif == nullptr)
        throw RenderError(file_.string() + ": cannot start the animation: " + gifError(error));
    GifFileType* gif = encoder_->gif;
    // Selects GIF89a, which the extension blocks need. It has to be set before the screen
    // descriptor writes the header.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, widthPx, heightPx, kColourBits, 0, encoder_->palette) == GIF_ERROR)
        throw RenderError(file_.string() + ": " + gifError(gif->Error));
    // Loop for ever: the NETSCAPE2.0 application block with a loop count of 0.
    const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {0x01, 0x00, 0x00};
    // The chain stops at the first failing call, so gif->Error belongs to that call.
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        throw RenderError(file_.string() + ": " + gifError(gif->Error));
}

void GifWriter::add(const Image& frame) {
    if (finished_) throw RenderError(file_.string() + ": the animation is finished already");
    if (frames_ == 0) start(frame.width(), frame.height());
    GifFileType* gif = encoder_->gif;

    // Each frame covers the whole canvas with opaque pixels, so nothing has to be disposed of or
    // left transparent between frames.
    GraphicsControlBlock control{.DisposalMode = DISPOSAL_UNSPECIFIED, .UserInputFlag = false,
                                 .DelayTime = delayCs_, .TransparentColor = NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    const size_t controlLength = EGifGCBToExtension(&control, controlBytes);
    // A control block applies to the image that follows it, so it goes out just before the
    // descriptor. The null colour map makes the frame use the shared palette.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(controlLength), controlBytes) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, widthPx_, heightPx_, false, nullptr) == GIF_ERROR)
        throw RenderError(file_.string() + ": " + gifError(gif->Error));

    cairo_surface_flush(frame.surface());
    const unsigned char* data = cairo_image_surface_get_data(frame.surface());
    const int stride = cairo_image_surface_get_stride(frame.surface());
    std::vector<GifPixelType> line(static_cast<size_t>(widthPx_));
    for (int y = 0; y < heightPx_; ++y) {
        // Starting from black pads frames smaller than the first: at a canvas width of 100, a
        // frame 80 wide leaves columns 80 to 99 black.
        std::fill(line.begin(), line.end(), gifPaletteIndex(0));
        if (y < frame.height()) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < std::min(widthPx_, frame.width()); ++x)
                line[static_cast<size_t>(x)] = gifPaletteIndex(row[x] & 0x00FFFFFFu);  // premultiplied: over black
        }
        if (EGifPutLine(gif, line.data(), widthPx_) == GIF_ERROR)
            throw RenderError(file_.string() + ": " + gifError(gif->Error));
    }
    ++frames_;
}

void GifWriter::finish() {
    if (finished_) return;
    // Set before anything can throw, so a second call returns at once instead of closing again.
    finished_ = true;
    if (frames_ == 0) return;  // no frame, no file
    int error = 0;
    const int closed = EGifCloseFile(encoder_->gif, &error);
    // Cleared before the result is checked, so the Encoder's destructor does not close it a second
    // time when this throws.
    encoder_->gif = nullptr;
    if (closed == GIF_ERROR) throw RenderError(file_.string() + ": writing failed: " + gifError(error));
    try {
        // Commits only after closing, because closing writes the GIF's last bytes to the stream.
        out_->commit();
    } catch (const OutputFileError& e) {
        throw RenderError(e.what());
    }
}

}  // namespace bench
