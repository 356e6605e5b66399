// A frame of the display model drawn as the panel system draws a gauge: element by element from
// the bottom layer up, each by the drawing rule of its kind.
//
// Geometry is in face pixels with continuous coordinates: pixel (x, y) covers x..x+1, y..y+1.
// A bitmap point (a needle's pivot, a texture's centre) is laid on a face point exactly, so an
// unturned bitmap lands pixel for pixel on the face.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/host/frame.h"
#include "bench/render/bitmap_source.h"
#include "bench/render/fonts.h"
#include "bench/render/image.h"

namespace bench {

struct RenderOptions {
    // Output pixels per face pixel: the whole face is drawn larger (bitmaps by their filter,
    // texts anew at the larger size). 1 to kMaxScale.
    double scale = 1.0;
    // Scaled-up bitmaps are filtered smoothly instead of by their own rule (nearest sampling
    // unless they ask for bilinear), so a gauge enlarged on a panel is not blocky.
    bool smoothScaling = false;
};

constexpr double kMaxScale = 16.0;

// What was drawn and what could not be.
struct RenderNotes {
    std::vector<std::string> skipped;  // elements left out, with the reason
    std::vector<FontChoice> fonts;     // the fonts the texts were drawn in
};

// Draws the frame on a transparent face of widthPx x heightPx face pixels. Throws RenderError
// naming the element when one of its bitmaps cannot be had (the source's message included).
Image renderFrame(const Frame& frame, const BitmapSource& bitmaps, int widthPx, int heightPx,
                  const RenderOptions& options = {}, RenderNotes* notes = nullptr);

// The size in pixels that renderFrame() makes of a face of widthPx x heightPx; throws RenderError
// as renderFrame() does for a scale or a size it does not draw.
std::pair<int, int> renderedSize(int widthPx, int heightPx, const RenderOptions& options = {});

// As renderFrame(), drawn over what `face` holds (clear, for the same picture), which must have the
// size renderedSize() gives: a caller drawing many pictures can keep one face for all.
void renderFrameOn(const Image& face, const Frame& frame, const BitmapSource& bitmaps, int widthPx, int heightPx,
                   const RenderOptions& options = {}, RenderNotes* notes = nullptr);

// The face size of a gauge: the size of its root element's bitmap, or the extent of all its
// elements when the root has none.
std::pair<int, int> faceSize(const Frame& frame, const BitmapSource& bitmaps);

}  // namespace bench
