/*
 * Parses uncompressed 8-bit BMP data, with or without its file header, into top-down palette
 * indices and a palette of 0x00RRGGBB colours. readBmp fetches a file's bytes and passes them to
 * parseBmp, which reads the header fields through the range-checked Reader. Sizes are limited and
 * the byte ranges confirmed before the palette and pixel loops index the data directly. Malformed
 * data ends in a std::runtime_error that begins with the name the caller gave.
 */
#include "bench/render/bmp_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bench/files/input_file.h"
#include "bench/render/bmp_format.h"

namespace bench {
namespace {

using namespace bmp;

constexpr uint32_t kMaxPaletteSize = 256;

[[noreturn]] void fail(const std::string& name, const std::string& what) {
    throw std::runtime_error(name + ": " + what);
}

// Little-endian reads that check the range first.
struct Reader {
    std::span<const uint8_t> bytes;
    // A reference, so the name must outlive the reader.
    const std::string& name;

    void need(uint64_t offset, uint64_t count, const char* what) const {
        // Subtracting instead of adding offset and count keeps the test from wrapping. With 10
        // bytes, offset 8 and count 4, 4 exceeds the 2 that remain and the read is refused.
        if (offset > bytes.size() || count > bytes.size() - offset)
            fail(name, std::string("truncated: ") + what + " needs bytes " + std::to_string(offset) + " to " +
                           std::to_string(offset + count) + " of " + std::to_string(bytes.size()));
    }
    uint32_t u16(uint64_t offset, const char* what) const {
        need(offset, 2, what);
        return bytes[offset] | (uint32_t{bytes[offset + 1]} << 8);
    }
    uint32_t u32(uint64_t offset, const char* what) const {
        need(offset, 4, what);
        return u16(offset, what) | (u16(offset + 2, what) << 16);
    }
    int32_t s32(uint64_t offset, const char* what) const { return static_cast<int32_t>(u32(offset, what)); }
};

}  // namespace

// Row 0 is the top row, whichever way the file stored it.
uint32_t IndexedBitmap::rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel " + std::to_string(x) + ", " + std::to_string(y) + " outside a " +
                                std::to_string(width) + " x " + std::to_string(height) + " bitmap");
    return palette.at(pixels[static_cast<std::size_t>(y) * width + x]);
}

IndexedBitmap parseBmp(std::span<const uint8_t> bytes, const std::string& name) {
    const Reader in{bytes, name};
    // Data without the "BM" mark is taken to start directly at the info header, so the offsets
    // that follow count from 14 or from 0.
    const bool hasFileHeader = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const uint64_t info = hasFileHeader ? kFileHeaderBytes : 0;

    const uint32_t infoSize = in.u32(info, "BITMAPINFOHEADER");
    // A longer header is accepted: only the fields of the first 40 bytes are used, and the palette
    // is looked for after infoSize bytes.
    if (infoSize < kInfoHeaderBytes)
        fail(name, "BITMAPINFOHEADER size " + std::to_string(infoSize) + " is below 40 (an old OS/2 header?)");
    in.need(info, infoSize, "BITMAPINFOHEADER");
    // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
    const int64_t width = in.s32(info + infoField::kWidth, "width");
    const int64_t signedHeight = in.s32(info + infoField::kHeight, "height");
    const uint32_t planes = in.u16(info + infoField::kPlanes, "planes");
    const uint32_t bitCount = in.u16(info + infoField::kBitCount, "bit count");
    const uint32_t compression = in.u32(info + infoField::kCompression, "compression");
    uint32_t colours = in.u32(info + infoField::kColoursUsed, "colours used");

    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    // The upper limit also bounds the allocation below, at 16384 * 16384 pixels of one byte.
    if (width <= 0 || height <= 0 || width > kMaxSidePx || height > kMaxSidePx)
        fail(name, "bad size " + std::to_string(width) + " x " + std::to_string(signedHeight));
    if (planes != 1) fail(name, "bad plane count " + std::to_string(planes));
    if (bitCount != 8)
        fail(name, "has " + std::to_string(bitCount) + " bits per pixel; only 8-bit palettised bitmaps are read");
    if (compression != kBiRgb)
        fail(name, "is compressed (type " + std::to_string(compression) + "); only uncompressed BI_RGB is read");
    // Zero in this field means the full palette for the bit depth, 256 colours at 8 bits.
    if (colours == 0) colours = kMaxPaletteSize;
    if (colours > kMaxPaletteSize)
        fail(name, "palette of " + std::to_string(colours) + " colours, at most 256 fit 8 bits");

    IndexedBitmap bitmap;
    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);
    const uint64_t paletteStart = info + infoSize;
    in.need(paletteStart, uint64_t{colours} * 4, "palette");
    for (uint32_t i = 0; i < colours; ++i) {
        const uint64_t at = paletteStart + uint64_t{i} * 4;  // RGBQUAD: blue, green, red, reserved
        bitmap.palette.push_back((uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at]);
    }

    uint64_t pixelStart = paletteStart + uint64_t{colours} * 4;
    if (hasFileHeader) {
        pixelStart = in.u32(kPixelOffsetField, "BITMAPFILEHEADER");
        // A gap after the palette is allowed, an overlap is not. With a 40-byte info header and
        // 256 colours, the pixels can start at 14 + 40 + 1024 = 1078 at the earliest.
        if (pixelStart < paletteStart + uint64_t{colours} * 4)
            fail(name, "pixel data offset " + std::to_string(pixelStart) + " lies inside the headers or palette");
    }
    // Rows are padded to a multiple of four bytes: a width of 5 takes 8, a width of 8 stays 8.
    const uint64_t rowSize = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
    // This one check covers every pixel read in the loop below, and it requires the padding of the
    // last row too.
    in.need(pixelStart, rowSize * static_cast<uint64_t>(height), "pixel rows");

    bitmap.pixels.resize(static_cast<std::size_t>(width * height));
    for (int64_t row = 0; row < height; ++row) {
        // With a height of 3 stored bottom-up, file row 0 is picture row 2.
        const int64_t y = signedHeight < 0 ? row : height - 1 - row;  // stored bottom-up unless height < 0
        const uint64_t at = pixelStart + static_cast<uint64_t>(row) * rowSize;
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t index = bytes[at + static_cast<uint64_t>(x)];
            // A palette may hold fewer than 256 colours: with 16, index 15 passes and 16 is
            // refused, so each stored index has a palette entry.
            if (index >= colours)
                fail(name, "pixel " + std::to_string(x) + ", " + std::to_string(y) + " uses colour " +
                               std::to_string(index) + " of a palette of " + std::to_string(colours));
            bitmap.pixels[static_cast<std::size_t>(y * width + x)] = index;
        }
    }
    return bitmap;
}

IndexedBitmap readBmp(const std::filesystem::path& file) {
    const std::string text = readInputFile(file, kBitmapFile);
    // Copied into unsigned bytes, since parseBmp takes uint8_t and the text holds char. The bitmap
    // returned keeps no view of this buffer.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return parseBmp(bytes, file.string());
}

}  // namespace bench
