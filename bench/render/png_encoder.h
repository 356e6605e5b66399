// The bench's one PNG encoder: a picture as PNG file bytes, RGB when every pixel is opaque (a
// panel), RGBA otherwise, each row filtered against its left neighbour and deflated with zlib.
#pragma once

#include <string>

#include "bench/render/image.h"

namespace bench {

// How hard deflate works: Fast for pictures made many times a second (the live page), Small for
// files that are kept.
enum class PngPacking { Fast, Small };

std::string encodePng(const Image& picture, PngPacking packing = PngPacking::Small);

}  // namespace bench
