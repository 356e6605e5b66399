#pragma once
// Reading the gauges' 8-bit palettised bitmaps: BMP files as the build writes them, and
// bitmap resources taken from a module, which start at the BITMAPINFOHEADER.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct IndexedBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint8_t> pixels;    // top-down, width * height palette indices

    // Colour of pixel (x, y) as 0x00RRGGBB; throws std::out_of_range outside the bitmap.
    uint32_t rgb(int x, int y) const;
};

// Reads a BMP file. Throws std::runtime_error naming the file and what is wrong with it.
IndexedBitmap readBmp(const std::filesystem::path& file);

// Parses a BMP with or without its BITMAPFILEHEADER. Only 8 bits per pixel, BI_RGB, with a
// palette, bottom-up or top-down. Throws std::runtime_error naming `name` and the fault.
IndexedBitmap parseBmp(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace bench
