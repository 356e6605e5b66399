/*
 * Reads an uncompressed BMP of 8, 24 or 32 bits per pixel into one list of colours, top row first.
 * readRgbBmp() loads the file and passes its bytes to parseRgbBmp(), which leaves 8-bit pictures
 * to parseBmp() and looks their indices up in the palette, and decodes the others itself. The
 * header fields are checked before any pixel is read, and a failure throws with the file's name in
 * front.
 */
#include "bench/render/rgb_bmp.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bench/files/input_file.h"
#include "bench/render/bmp_format.h"
#include "bench/render/bmp_reader.h"

namespace bench {

namespace {

using namespace bmp;

// Reads a little-endian number of up to 4 bytes, highest byte first: 36 04 gives 0x0436. The
// caller must have checked that the bytes are there.
uint32_t le(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

}  // namespace

RgbBitmap parseRgbBmp(std::span<const uint8_t> bytes, const std::string& name) {
    // Throws on every call, so the code after a failed check may rely on what was checked.
    const auto fail = [&](const std::string& what) -> void { throw std::runtime_error(name + ": " + what); };
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
        fail("not a BMP file");
    }
    const uint32_t bitCount = le(bytes, kFileHeaderBytes + infoField::kBitCount, 2);
    if (bitCount == 8) {
        const IndexedBitmap indexed = parseBmp(bytes, name);
        RgbBitmap out{.width = indexed.width, .height = indexed.height, .pixels = {}};
        out.pixels.reserve(indexed.pixels.size());
        for (uint8_t i : indexed.pixels) out.pixels.push_back(indexed.palette[i]);
        return out;
    }
    if (bitCount != 24 && bitCount != 32) fail("has " + std::to_string(bitCount) + " bits per pixel; 8, 24 or 32 are read");
    const uint32_t infoSize = le(bytes, kFileHeaderBytes, 4);
    if (infoSize < kInfoHeaderBytes) fail("BITMAPINFOHEADER size " + std::to_string(infoSize) + " is below 40");
    const int64_t width = static_cast<int32_t>(le(bytes, kFileHeaderBytes + infoField::kWidth, 4));
    // The sign tells the row order, so the field is read as signed. Widening to 64 bits first lets
    // even the lowest 32-bit value be negated without overflow.
    const int64_t signedHeight = static_cast<int32_t>(le(bytes, kFileHeaderBytes + infoField::kHeight, 4));
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    const uint32_t compression = le(bytes, kFileHeaderBytes + infoField::kCompression, 4);
    if (compression != kBiRgb) fail("is compressed (type " + std::to_string(compression) + "); only uncompressed BMPs are read");
    if (width <= 0 || height <= 0 || width > kMaxSidePx || height > kMaxSidePx)
        fail("bad size " + std::to_string(width) + " x " + std::to_string(signedHeight));
    const uint64_t pixelStart = le(bytes, kPixelOffsetField, 4);
    const uint64_t bytesPerPixel = bitCount / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, stored as 16.
    const uint64_t rowSize = (static_cast<uint64_t>(width) * bytesPerPixel + 3) & ~uint64_t{3};
    // The start is compared with the file's size before the subtraction, which would otherwise
    // wrap round to a huge number.
    if (pixelStart < kFileHeaderBytes + infoSize || pixelStart > bytes.size() ||
        rowSize * static_cast<uint64_t>(height) > bytes.size() - pixelStart)
        fail("truncated: the pixel rows need " + std::to_string(rowSize * static_cast<uint64_t>(height)) + " bytes from " +
             std::to_string(pixelStart) + " of " + std::to_string(bytes.size()));
    RgbBitmap out{.width = static_cast<int>(width), .height = static_cast<int>(height), .pixels = {}};
    out.pixels.resize(static_cast<size_t>(width * height));
    for (int64_t row = 0; row < height; ++row) {
        // A positive height means the bottom row is stored first: with height 4, stored row 0
        // becomes y 3. A negative height means top row first.
        const int64_t y = signedHeight < 0 ? row : height - 1 - row;
        const uint64_t at = pixelStart + static_cast<uint64_t>(row) * rowSize;
        for (int64_t x = 0; x < width; ++x) {
            const uint64_t p = at + static_cast<uint64_t>(x) * bytesPerPixel;  // blue, green, red
            // The fourth byte of a 32-bit pixel is stepped over, so the top 8 bits of the result
            // are 0.
            out.pixels[static_cast<size_t>(y * width + x)] = (uint32_t{bytes[p + 2]} << 16) | (uint32_t{bytes[p + 1]} << 8) | bytes[p];
        }
    }
    return out;
}

RgbBitmap readRgbBmp(const std::filesystem::path& file) {
    const std::string text = readInputFile(file, kBitmapFile);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return parseRgbBmp(bytes, file.string());
}

}  // namespace bench
