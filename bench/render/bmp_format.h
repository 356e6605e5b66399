// The fixed layout of a BMP file, as both of the bench's readers take it: the BITMAPFILEHEADER,
// then the BITMAPINFOHEADER (the offsets of its fields from its start).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench::bmp {

inline constexpr size_t kFileHeaderBytes = 14;
inline constexpr size_t kPixelOffsetField = 10;  // in the file header: where the pixel rows start
inline constexpr size_t kInfoHeaderBytes = 40;
namespace infoField {
inline constexpr size_t kWidth = 4;
inline constexpr size_t kHeight = 8;  // negative: the rows are stored top-down
inline constexpr size_t kPlanes = 12;
inline constexpr size_t kBitCount = 14;
inline constexpr size_t kCompression = 16;
inline constexpr size_t kColoursUsed = 32;
}  // namespace infoField
inline constexpr uint32_t kBiRgb = 0;          // uncompressed
inline constexpr int64_t kMaxSidePx = 16384;  // larger is taken for a damaged header

}  // namespace bench::bmp
