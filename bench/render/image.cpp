/*
 * Keeps a picture as one cairo ARGB32 surface, whose pixels are premultiplied, and converts to
 * straight 0xAARRGGBB in the pixel accessors and to and from PNG in the file functions. Both
 * constructors end with a usable ARGB32 surface inside the side limit or throw RenderError. Code
 * that touches the pixel memory flushes the surface first and marks it dirty after writing, since
 * cairo may hold drawing back or keep a copy of the old pixels. File and cairo failures come out
 * as RenderError, a pixel outside the picture as std::out_of_range.
 */
#include "bench/render/image.h"

#include <algorithm>
#include <string_view>

#include "bench/files/atomic_file.h"
#include "bench/files/input_file.h"
#include "bench/render/png_encoder.h"

namespace bench {

namespace {

// The eight bytes every PNG file begins with.
constexpr char kPngSignature[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

// The stride is in bytes and may exceed width * 4, so the row is found on the byte pointer before
// the cast. Nothing is checked here: callers check y and flush first.
uint32_t* row(cairo_surface_t* surface, int y) {
    unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

void checkSides(int widthPx, int heightPx) {
    if (widthPx < 1 || heightPx < 1 || widthPx > kMaxImageSidePx || heightPx > kMaxImageSidePx)
        throw RenderError("a picture of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) +
                          " pixels is not drawn (each side 1 to " + std::to_string(kMaxImageSidePx) + ")");
}

}  // namespace

Image::Image(int widthPx, int heightPx) {
    checkSides(widthPx, heightPx);
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPx, heightPx));
    // cairo reports failure through a surface in an error state, not a null pointer, so the status
    // has to be asked.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS)
        throw RenderError(std::string("cannot make a picture: ") + cairo_status_to_string(cairo_surface_status(surface_.get())));
}

Image::Image(SurfaceHandle surface) : surface_(std::move(surface)) {
    // The null test comes first because the calls after it need a surface. On a throw, surface_
    // releases the reference already taken over.
    if (!surface_ || cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface_.get()) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface_.get()) != CAIRO_FORMAT_ARGB32)
        throw RenderError("not an ARGB picture");
    checkSides(width(), height());
}

int Image::width() const { return cairo_image_surface_get_width(surface_.get()); }
int Image::height() const { return cairo_image_surface_get_height(surface_.get()); }

uint32_t Image::argb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        throw std::out_of_range("pixel " + std::to_string(x) + ", " + std::to_string(y) + " outside a " +
                                std::to_string(width()) + " x " + std::to_string(height()) + " picture");
    cairo_surface_flush(surface_.get());
    const uint32_t p = row(surface_.get(), y)[x];
    const uint32_t a = p >> 24;
    // Alpha 0 carries no colour and would divide by zero below.
    if (a == 0) return 0;
    if (a == 255) return p;
    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (64 * 255
    // + 64) / 128 = 128.
    auto un = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void Image::setArgb(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        throw std::out_of_range("pixel " + std::to_string(x) + ", " + std::to_string(y) + " outside the picture");
    const uint32_t a = argb >> 24;
    // Premultiplies with rounding: 128 at alpha 128 is stored as (16384 + 127) / 255 = 64, which
    // argb() turns back into 128. At low alpha several colours share one stored value, so they do
    // not come back exactly.
    auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    cairo_surface_flush(surface_.get());
    row(surface_.get(), y)[x] =
        (a << 24) | (pre((argb >> 16) & 0xFF) << 16) | (pre((argb >> 8) & 0xFF) << 8) | pre(argb & 0xFF);
    cairo_surface_mark_dirty(surface_.get());
}

std::string Image::pngBytes() const { return encodePng(*this); }

void Image::writePng(const std::filesystem::path& file) const {
    std::string bytes;
    try {
        // Encoding is done before the file is touched. It is not given the path, so the path is
        // put in front of its errors here.
        bytes = pngBytes();
    } catch (const RenderError& e) {
        throw RenderError(file.string() + ": " + e.what());
    }
    try {
        writeFileAtomically(file, bytes);
    } catch (const OutputFileError& e) {
        throw RenderError(e.what());
    }
}

Image Image::readPng(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = readInputFile(file, kPictureFile);
    } catch (const InputFileError& e) {
        throw RenderError(e.what());
    }
    // cairo says "out of memory" of a file that is no PNG at all: what the file is, is said first.
    if (bytes.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        throw RenderError(file.string() + ": not a PNG picture (it does not begin with the PNG signature)");
    std::string_view unread = bytes;
    const cairo_read_func_t readBytes = [](void* closure, unsigned char* data, unsigned int length) {
        std::string_view& rest = *static_cast<std::string_view*>(closure);
        // cairo asks for an exact number of bytes, so a request past the end fails as a whole;
        // this is how a file cut short shows. The view moves along `bytes`, which has to outlive
        // the read.
        if (rest.size() < length) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(rest.begin(), length, data);
        rest.remove_prefix(length);
        return CAIRO_STATUS_SUCCESS;
    };
    SurfaceHandle read(cairo_image_surface_create_from_png_stream(readBytes, &unread));
    const cairo_status_t status = cairo_surface_status(read.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw RenderError(file.string() + ": a PNG that cannot be read, damaged or cut short (" +
                          cairo_status_to_string(status) + ")");
    const int w = cairo_image_surface_get_width(read.get());
    const int h = cairo_image_surface_get_height(read.get());
    // Tested ahead of Image's own check so that the message names the file.
    if (w < 1 || h < 1 || w > kMaxImageSidePx || h > kMaxImageSidePx)
        throw RenderError(file.string() + ": a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is refused");
    // PNGs without alpha come in as RGB24; paint them onto an ARGB picture.
    Image image(w, h);
    ContextHandle context = contextFor(image);
    // SOURCE replaces the target pixels, alpha included, instead of blending with them.
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(context.get(), read.get(), 0, 0);
    cairo_paint(context.get());
    checkContext(context.get(), file.string());
    cairo_surface_flush(image.surface());
    return image;
}

ContextHandle contextFor(const Image& image) {
    // The context holds its own reference to the surface. A const Image can still be drawn on,
    // since const covers the handle and not the pixels.
    ContextHandle context(cairo_create(image.surface()));
    checkContext(context.get(), "a drawing context");
    return context;
}

void checkContext(cairo_t* context, const std::string& what) {
    // A cairo error sticks to the context and later drawing has no effect, so one check after a
    // run of calls catches a failure in any of them.
    const cairo_status_t status = cairo_status(context);
    if (status != CAIRO_STATUS_SUCCESS) throw RenderError(what + ": " + cairo_status_to_string(status));
}

}  // namespace bench
