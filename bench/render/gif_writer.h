// An animated GIF written frame by frame with giflib, looping for ever. One fixed palette for all
// frames: a 6 x 6 x 6 colour cube and a ramp of 40 greys, so that greys stay grey (the bezel,
// the panel) and the instrument colours keep their hue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "bench/render/image.h"

namespace bench {

class AtomicFile;

class GifWriter {
public:
    // `delayCs`: hundredths of a second each frame shows. The size is that of the first frame,
    // which all frames take (a larger one is cut, a smaller one padded with black). The file
    // appears, complete, only when finish() succeeds.
    GifWriter(std::filesystem::path file, int delayCs);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void add(const Image& frame);
    // Ends the file and puts it in place; throws RenderError when it could not be written.
    // Without finish() (a run that failed), no file is left.
    void finish();
    size_t frames() const { return frames_; }

private:
    struct Encoder;
    void start(int widthPx, int heightPx);

    std::filesystem::path file_;
    int delayCs_;
    std::unique_ptr<AtomicFile> out_;
    std::unique_ptr<Encoder> encoder_;
    int widthPx_ = 0, heightPx_ = 0;
    size_t frames_ = 0;
    bool finished_ = false;
};

// The palette index of an opaque colour 0xRRGGBB: the nearest grey for colours that are nearly
// grey, else the nearest entry of the colour cube.
uint8_t gifPaletteIndex(uint32_t rgb);
// The colour 0xRRGGBB of a palette index.
uint32_t gifPaletteColour(uint8_t index);

}  // namespace bench
