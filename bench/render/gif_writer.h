// An animated GIF written frame by frame: a fixed palette of 252 colours (6 x 7 x 6 levels of
// red, green and blue), LZW-compressed, looping for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/render/image.h"

namespace bench {

class GifWriter {
public:
    // `delayCs`: hundredths of a second each frame shows. The file is made with the first frame,
    // whose size all frames take (a larger one is cut, a smaller one padded with black).
    GifWriter(std::filesystem::path file, int delayCs);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void add(const Image& frame);
    // Ends the file; throws RenderError when it could not be written. Called by the destructor
    // (which swallows errors) when not called before.
    void finish();
    size_t frames() const { return frames_; }

private:
    void start(int widthPx, int heightPx);
    std::vector<uint8_t> indices(const Image& frame) const;

    std::filesystem::path file_;
    std::ofstream out_;
    int delayCs_;
    int widthPx_ = 0, heightPx_ = 0;
    size_t frames_ = 0;
    bool finished_ = false;
};

// The palette index of an opaque colour 0xRRGGBB.
uint8_t gifPaletteIndex(uint32_t rgb);
// The colour 0xRRGGBB of a palette index.
uint32_t gifPaletteColour(uint8_t index);
// LZW-compresses 8-bit indices as GIF image data (minimum code size 8), in 255-byte sub-blocks
// ended by an empty one.
std::vector<uint8_t> gifLzw(const std::vector<uint8_t>& indices);

}  // namespace bench
