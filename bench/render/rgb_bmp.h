// Reading a panel window's background bitmap (panel.cfg's file=): an uncompressed BMP of 8 bits
// with a palette, or of 24 or 32 bits per pixel, as colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct RgbBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top-down, 0x00RRGGBB
};

// Throws std::runtime_error naming `name` (or the file) and the fault.
RgbBitmap parseRgbBmp(std::span<const uint8_t> bytes, const std::string& name);
RgbBitmap readRgbBmp(const std::filesystem::path& file);

}  // namespace bench
