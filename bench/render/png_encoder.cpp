/*
 * Turns a picture into PNG file bytes held in a string. encodePng() scans the pixels for
 * transparency, has filterRows() lay them out as filtered rows of three or four channels, deflates
 * the rows in one zlib call and writes the result as a single data chunk between the header and
 * end chunks. The channel count chosen by the scan must agree with the colour type in the header,
 * or a reader would split the rows wrongly.
 */
#include "bench/render/png_encoder.h"

#include <zlib.h>

#include <cstdint>

namespace bench {

namespace {

constexpr char kSubFilter = 1;  // each byte less the same byte of the pixel to its left
constexpr uint8_t kColourRgb = 2, kColourRgba = 6;
constexpr uint32_t kOpaque = 0xFF000000u;

void appendBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data: the empty IEND has
// length 0 and a checksum over 4 bytes. The type's place is kept as an offset because appending
// may move the string's buffer.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBe32(png, static_cast<uint32_t>(data.size()));
    const size_t typeAt = png.size();
    png.append(type, 4);
    png += data;
    appendBe32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + typeAt),
                                                static_cast<uInt>(data.size() + 4))));
}

// One channel of a premultiplied pixel, unpremultiplied.
uint8_t unpremultiplied(uint32_t channel, uint32_t alpha) {
    // Adding half of alpha rounds to the nearest value: channel 64 at alpha 128 gives (16320 + 64)
    // / 128 = 128. A clear pixel has no colour to recover and would divide by zero, so it becomes
    // 0.
    return alpha == 0 ? 0 : static_cast<uint8_t>((channel * 255 + alpha / 2) / alpha);
}

template <int kChannels>
void filterRows(const unsigned char* pixels, int stride, int w, int h, std::string& rows) {
    const size_t rowBytes = 1 + static_cast<size_t>(w) * kChannels;
    rows.assign(rowBytes * static_cast<size_t>(h), '\0');
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        char* out = rows.data() + rowBytes * static_cast<size_t>(y);
        out[0] = kSubFilter;
        // The first pixel of a row has no left neighbour and is filtered against zero, so this
        // starts afresh with each row.
        uint8_t left[kChannels] = {};
        for (int x = 0; x < w; ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            uint8_t value[kChannels];
            if constexpr (kChannels == 3) {
                value[0] = static_cast<uint8_t>(p >> 16);
                value[1] = static_cast<uint8_t>(p >> 8);
                value[2] = static_cast<uint8_t>(p);
            } else {
                value[0] = unpremultiplied((p >> 16) & 0xFF, a);
                value[1] = unpremultiplied((p >> 8) & 0xFF, a);
                value[2] = unpremultiplied(p & 0xFF, a);
                value[3] = static_cast<uint8_t>(a);
            }
            for (int c = 0; c < kChannels; ++c) {
                // The difference wraps modulo 256: 5 after 250 is stored as 11, and a reader
                // adding 250 gets 5 back.
                out[1 + x * kChannels + c] = static_cast<char>(static_cast<uint8_t>(value[c] - left[c]));
                left[c] = value[c];
            }
        }
    }
}

}  // namespace

std::string encodePng(const Image& picture, PngPacking packing) {
    cairo_surface_t* surface = picture.surface();
    // Pending cairo drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const int w = picture.width(), h = picture.height();
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w && opaque; ++x) opaque = (row[x] & kOpaque) == kOpaque;
    }
    std::string rows;
    if (opaque) filterRows<3>(pixels, stride, w, h, rows);
    else filterRows<4>(pixels, stride, w, h, rows);

    // Goes into compress2() as the room available and comes back as the bytes used, hence the
    // resize after it.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), packing == PngPacking::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) != Z_OK)
        throw RenderError("the picture cannot be compressed");
    packed.resize(packedSize);

    std::string header;
    appendBe32(header, static_cast<uint32_t>(w));
    appendBe32(header, static_cast<uint32_t>(h));
    header += static_cast<char>(8);  // bits per channel
    header += static_cast<char>(opaque ? kColourRgb : kColourRgba);
    header += std::string("\x00\x00\x00", 3);  // deflate, adaptive filters, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace bench
