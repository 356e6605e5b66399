// Turned bitmaps drawn without visiting the clear pixels around them. A needle or a compass card
// turned on the face is mostly clear: cairo samples every device pixel of its turned box, at
// some 25 cycles a pixel; here only the device pixels that its pixels that show can reach are
// visited, and only those that take colour from it are sampled and blended.
//
// Every pixel comes out as cairo draws it, byte for byte: the same fixed-point transformation
// (cairo fits it to the middle of what it composites, which the clip of the shown box decides),
// pixman's bilinear and nearest sampling and its OVER operator, in the same integer arithmetic.
#pragma once

#include <cairo.h>

#include <optional>

#include "bench/render/bitmap_source.h"

namespace bench {

// A box of device pixels, x1 <= x < x2, y1 <= y < y2.
struct DeviceBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool empty() const { return x2 <= x1 || y2 <= y1; }
};

// Drawn around the box of a bitmap's pixels that show: more than a bilinear filter reaches at any
// scale of 1 or more.
constexpr double kShownMarginPx = 2.0;

// The device pixels that the box of a bitmap's pixels that show, with the margin, can reach under
// the context's present transformation: whole pixels; none when the transformation is not finite.
std::optional<DeviceBox> shownReach(cairo_t* context, const BitmapSurface& picture);

// A mask laid over the face, sampled nearest: where it is 0 nothing is drawn.
struct TurnedMask {
    cairo_surface_t* surface = nullptr;  // A8
    cairo_matrix_t deviceToMask{};       // device pixels to mask pixels
};

// The A8 `mask` with its top-left corner at (x, y) of the context's present transformation, as
// cairo_mask() takes a pattern of it so placed.
TurnedMask maskAt(cairo_t* context, cairo_surface_t* mask, double x, double y);

// Draws `picture` OVER the context's ARGB32 image target as cairo_paint() with the bitmap as the
// source (its top-left corner at the origin of the present transformation, sampled by `filter`,
// nearest or bilinear), clipped to shownReach() — or as cairo_mask() with `mask` when given.
// Returns false, having drawn nothing, when this way does not apply (another filter or target, a
// transformation that is not finite or cannot be inverted); the caller then draws with cairo.
bool drawTurned(cairo_t* context, const BitmapSurface& picture, cairo_filter_t filter, const TurnedMask* mask = nullptr);

}  // namespace bench
