// An ARGB picture held in a cairo image surface, with PNG in (cairo) and out (png_encoder.h).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using ContextHandle = std::unique_ptr<cairo_t, ContextDeleter>;

struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using PatternHandle = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Sets the source colour from 0x00RRGGBB (not a COLORREF, which is 0x00BBGGRR).
inline void setSourceRgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Larger sides than this are refused, whatever asks for them.
constexpr int kMaxImageSidePx = 16384;

class Image {
public:
    // A fully transparent picture; throws RenderError for sides outside 1 to kMaxImageSidePx.
    Image(int widthPx, int heightPx);
    // Takes over an ARGB32 image surface (the reference it holds).
    explicit Image(SurfaceHandle surface);

    int width() const;
    int height() const;
    // Pixel (x, y) as 0xAARRGGBB without premultiplication; throws std::out_of_range outside.
    uint32_t argb(int x, int y) const;
    void setArgb(int x, int y, uint32_t argb);
    cairo_surface_t* surface() const { return surface_.get(); }

    // The picture as PNG file bytes.
    std::string pngBytes() const;
    // Throws RenderError naming the file when it cannot be written or read. The file is written
    // whole or not at all (an earlier file of that name stays when writing fails).
    void writePng(const std::filesystem::path& file) const;
    static Image readPng(const std::filesystem::path& file);

private:
    SurfaceHandle surface_;
};

// A context drawing on the picture; throws RenderError when cairo cannot make one.
ContextHandle contextFor(const Image& image);

// Throws RenderError with `what` when the context is in an error state.
void checkContext(cairo_t* context, const std::string& what);

}  // namespace bench
