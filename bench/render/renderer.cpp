/*
 * Draws a gauge's frame onto a cairo picture, element by element in the frame's order, so later
 * ones cover earlier ones. renderFrame() makes an image of the size renderedSize() works out and
 * hands it to renderFrameOn(), which sets the scale and font options once and runs a Painter over
 * the elements. For the image kinds the Painter builds a transformation from the element's values
 * and draws the bitmap under it; a sprite is also seen through a mask. A value that cannot be
 * drawn leaves its element out with a note, while a bitmap that cannot be had throws RenderError.
 */
#include "bench/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bench/render/text_box.h"
#include "bench/render/turned_bitmap.h"
#include "contract/panel_abi.h"

namespace bench {

namespace {

constexpr double kDegreesPerHalfTurn = 180.0;
constexpr double kDegreesPerTurn = 360.0;
// A bitmap moved farther than this is off any face; larger shifts are taken as this.
constexpr double kMaxShiftPx = 100000.0;
// Texture scales below this draw nothing visible (and would make the transformation singular).
constexpr double kMinTextureScale = 1e-6;
constexpr double kMaxTextureScale = 1000.0;

double radians(double degrees) { return degrees * std::numbers::pi / kDegreesPerHalfTurn; }

// Smooth drawing overrides the element's own flag; otherwise only an element that asks for
// bilinear is blended.
cairo_filter_t filterFor(const ElementFrame& element, bool smooth) {
    if (smooth) return CAIRO_FILTER_GOOD;
    return (element.imageFlags & IMAGE_BILINEAR_COLOR) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST;
}

// Clips the context to the device pixels that a bitmap's shown box (with the margin) can reach
// under the present transformation: whole pixels, so that what is drawn inside is drawn exactly
// as without the clip, and a turned bitmap that is mostly clear costs only its box.
void clipToShown(cairo_t* context, const BitmapSurface& picture) {
    // Without a reach the context is left unclipped and the paint covers whatever the pattern
    // covers.
    const std::optional<DeviceBox> reach = shownReach(context, picture);
    if (!reach) return;
    cairo_save(context);
    cairo_identity_matrix(context);
    cairo_new_path(context);
    cairo_rectangle(context, reach->x1, reach->y1, reach->x2 - reach->x1, reach->y2 - reach->y1);
    cairo_restore(context);  // the path stays, in device pixels
    // The clip stays in force until draw() restores the context, so it cannot cut the next
    // element.
    cairo_clip(context);
}

// Turned or slanted: drawn with drawTurned() where it can.
bool turned(cairo_t* context) {
    // The off-diagonal terms are exactly zero after moves, scaling and a rotation by 0 degrees, so
    // an upright needle takes the plain path. The comparison has no tolerance: the smallest turn
    // counts.
    cairo_matrix_t m;
    cairo_get_matrix(context, &m);
    return m.xy != 0.0 || m.yx != 0.0;
}

// Callers test for a finite value first, since clamp would pass a NaN through.
double clampShift(double px) { return std::clamp(px, -kMaxShiftPx, kMaxShiftPx); }

std::string elementName(const ElementFrame& element) {
    std::string name = "element " + std::to_string(element.index) + " (" + kindName(element.kind);
    if (element.kind != ELEMENT_KIND_STRING) name += " " + bitmapIdText(element.bitmapId);
    return name + ")";
}

// Draws the elements of one frame on one context. It borrows the context, the bitmaps and the
// notes, which must outlive it, and gathers the fonts used as the texts are drawn, so fonts() is
// complete only after the last draw().
class Painter {
public:
    Painter(cairo_t* context, const BitmapSource& bitmaps, RenderNotes* notes, bool smooth)
        : context_(context), bitmaps_(bitmaps), notes_(notes), smooth_(smooth) {}

    void draw(const ElementFrame& element) {
        if (!element.drawn) return;
        // Save and restore keep one element's matrix, clip and source from reaching the next.
        cairo_save(context_);
        switch (element.kind) {
            case ELEMENT_KIND_STATIC_IMAGE: staticImage(element); break;
            case ELEMENT_KIND_ICON: icon(element); break;
            case ELEMENT_KIND_NEEDLE: needle(element); break;
            case ELEMENT_KIND_SLIDER: slider(element); break;
            case ELEMENT_KIND_SPRITE: sprite(element); break;
            case ELEMENT_KIND_STRING: text(element); break;
            default: skip(element, "this kind is not drawn"); break;
        }
        cairo_restore(context_);
        // A cairo context keeps its first error and ignores later drawing, so checking after each
        // element lets the message name the one that caused it.
        checkContext(context_, "drawing " + elementName(element));
    }

    // The fonts this picture's texts were drawn in, in the order first used.
    std::vector<FontChoice> fonts() const {
        std::vector<FontChoice> out;
        for (const auto& [face, weight] : fontsUsed_) out.push_back(fonts_.choose(face, weight));
        return out;
    }

private:
    void skip(const ElementFrame& element, const std::string& why) {
        if (notes_) notes_->skipped.push_back(elementName(element) + ": " + why);
    }

    const BitmapSurface& colours(const ElementFrame& element, int32_t id) {
        try {
            return bitmaps_.colourSurface(id, element.imageFlags & IMAGE_TRANSPARENT);
        } catch (const std::exception& e) {
            // The bitmap source does not know which element asked, so its message is passed on
            // with the element's name in front.
            throw RenderError(elementName(element) + ": " + e.what());
        }
    }

    cairo_surface_t* mask(const ElementFrame& element, int32_t id) {
        try {
            return bitmaps_.maskSurface(id);
        } catch (const std::exception& e) {
            throw RenderError(elementName(element) + ": " + e.what());
        }
    }

    // The bitmap with its top-left corner at the origin of the present transformation.
    void paint(const ElementFrame& element, int32_t id) {
        const BitmapSurface& picture = colours(element, id);
        if (picture.shownWidth == 0) return;  // every pixel clear
        // When drawTurned() declines by returning false, cairo draws the bitmap below under the
        // same matrix.
        if (turned(context_) && drawTurned(context_, picture, filterFor(element, smooth_))) return;
        cairo_set_source_surface(context_, picture.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(context_), filterFor(element, smooth_));
        // Painting the whole pattern, not a rectangle, leaves the edges to the filter: hard
        // with nearest sampling, blended with bilinear.
        clipToShown(context_, picture);
        cairo_paint(context_);
    }

    void text(const ElementFrame& element) {
        const auto font = std::make_pair(element.fontFace, element.fontWeight);
        if (std::find(fontsUsed_.begin(), fontsUsed_.end(), font) == fontsUsed_.end()) fontsUsed_.push_back(font);
        drawTextBox(context_, element, fonts_);
    }

    void staticImage(const ElementFrame& element) {
        cairo_translate(context_, element.x, element.y);
        paint(element, element.bitmapId);
    }

    void icon(const ElementFrame& element) {
        const int32_t shown = element.shownBitmap();
        // A negative id means the icon shows nothing at its present value; that is a normal state,
        // so no note is made.
        if (shown < 0) return;
        cairo_translate(context_, element.x, element.y);
        paint(element, shown);
    }

    void needle(const ElementFrame& element) {
        if (!std::isfinite(element.angleDeg)) return skip(element, "its angle is not a number");
        cairo_translate(context_, element.x, element.y);
        // Cairo applies the last transformation to the bitmap first: the pivot is moved to the
        // origin, turned there, then laid on the element's position. With offset (10, 50) and
        // position (100, 100), bitmap point (10, 50) stays at (100, 100) for every angle. fmod
        // drops whole turns and keeps the sign: 725 becomes 5, -370 becomes -10.
        cairo_rotate(context_, radians(std::fmod(element.angleDeg, kDegreesPerTurn)));
        cairo_translate(context_, -element.offsetX, -element.offsetY);
        paint(element, element.bitmapId);
    }

    void slider(const ElementFrame& element) {
        const double right = element.valueX * element.scaleX, down = element.valueY * element.scaleY;
        // The products are tested, not the factors, because two finite numbers can multiply to
        // infinity. A value of 0.5 at scale 40 moves the bitmap 20 pixels right.
        if (!std::isfinite(right) || !std::isfinite(down)) return skip(element, "its shift is not a number");
        cairo_translate(context_, element.x + clampShift(right), element.y + clampShift(down));
        paint(element, element.bitmapId);
    }

    void sprite(const ElementFrame& element) {
        const double shiftX = element.valueX * element.scaleX, shiftY = element.valueY * element.scaleY;
        const double turnDeg = element.valueRotation * element.scaleRotation;
        if (!std::isfinite(shiftX) || !std::isfinite(shiftY) || !std::isfinite(turnDeg))
            return skip(element, "its shift or rotation is not a number");
        const double scaleX = element.textureScaleX, scaleY = element.textureScaleY;
        // The tests use the absolute value, so a negative scale passes and mirrors the texture.
        if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || std::fabs(scaleX) < kMinTextureScale ||
            std::fabs(scaleY) < kMinTextureScale || std::fabs(scaleX) > kMaxTextureScale || std::fabs(scaleY) > kMaxTextureScale)
            return skip(element, "its texture scale draws nothing");
        const BitmapSurface& texture = colours(element, element.bitmapId);
        // The mask is the bitmap with the id right after the texture's.
        cairo_surface_t* maskBitmap = mask(element, element.bitmapId + 1);

        // The texture, moved, turned and scaled, seen through the mask, which stays put.
        cairo_matrix_t face;
        // Kept so that the mask can be laid in face coordinates after the texture's own
        // transformation has been set.
        cairo_get_matrix(context_, &face);
        // Read from the last call back: the texture is centred on the origin, scaled, shifted
        // back, turned against the angle and moved to the offset point. The shift is therefore in
        // face pixels, unaffected by the texture scale, and turns with the texture. With no turn,
        // offset (50, 50) and shift (30, 0), the texture's centre lands at (20, 50).
        cairo_translate(context_, element.offsetX, element.offsetY);
        cairo_rotate(context_, -radians(std::fmod(turnDeg, kDegreesPerTurn)));
        cairo_translate(context_, -clampShift(shiftX), -clampShift(shiftY));
        cairo_scale(context_, scaleX, scaleY);
        cairo_translate(context_, -texture.width / 2.0, -texture.height / 2.0);
        // A texture drawn smaller may be filtered from farther than the margin: not clipped.
        const bool clipped = std::fabs(scaleX) >= 1.0 && std::fabs(scaleY) >= 1.0;
        if (clipped && texture.shownWidth == 0) return;  // every pixel clear
        if (clipped && turned(context_)) {
            cairo_matrix_t present;
            cairo_get_matrix(context_, &present);
            // The mask is placed under the face's matrix, and the texture's matrix is put back
            // before drawTurned() or the cairo path below uses it.
            cairo_set_matrix(context_, &face);
            const TurnedMask through = maskAt(context_, maskBitmap, element.x, element.y);
            cairo_set_matrix(context_, &present);
            if (drawTurned(context_, texture, filterFor(element, smooth_), &through)) return;
        }
        cairo_set_source_surface(context_, texture.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(context_), filterFor(element, smooth_));
        if (clipped) clipToShown(context_, texture);
        // The source was fixed to the texture's matrix when it was set, so going back to the
        // face's matrix moves only the mask. Setting the source after this line would lose the
        // texture's shift and turn.
        cairo_set_matrix(context_, &face);

        PatternHandle maskPattern(cairo_pattern_create_for_surface(maskBitmap));
        cairo_matrix_t place;
        // A pattern matrix leads from the face to the bitmap, hence the minus signs: face point
        // (x, y) of the element reads mask point (0, 0).
        cairo_matrix_init_translate(&place, -element.x, -element.y);
        cairo_pattern_set_matrix(maskPattern.get(), &place);
        cairo_pattern_set_filter(maskPattern.get(), smooth_ ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_mask(context_, maskPattern.get());
    }

    cairo_t* context_;
    const BitmapSource& bitmaps_;
    RenderNotes* notes_;
    bool smooth_;
    FontBook& fonts_ = FontBook::shared();
    std::vector<std::pair<std::string, int32_t>> fontsUsed_;
};

void setFontOptions(cairo_t* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Without metric hinting the advances are not rounded to whole pixels, so a text keeps its
    // proportions when the face is scaled.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

}  // namespace

std::pair<int, int> renderedSize(int widthPx, int heightPx, const RenderOptions& options) {
    if (!std::isfinite(options.scale) || options.scale < 1.0 || options.scale > kMaxScale)
        throw RenderError("a scale of " + std::to_string(options.scale) + " is not drawn (1 to " +
                          std::to_string(static_cast<int>(kMaxScale)) + ")");
    // Sizes are rounded up so that a partial last pixel is kept: 101 at scale 1.5 is 151.5 and
    // gives 152. They stay doubles until the limits are checked, so the conversion to int below
    // cannot overflow.
    const double outWidth = std::ceil(widthPx * options.scale), outHeight = std::ceil(heightPx * options.scale);
    if (widthPx < 1 || heightPx < 1 || outWidth > kMaxImageSidePx || outHeight > kMaxImageSidePx)
        throw RenderError("a face of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) + " pixels at scale " +
                          std::to_string(options.scale) + " is not drawn (each side 1 to " +
                          std::to_string(kMaxImageSidePx) + " pixels out)");
    return {static_cast<int>(outWidth), static_cast<int>(outHeight)};
}

void renderFrameOn(const Image& face, const Frame& frame, const BitmapSource& bitmaps, int widthPx, int heightPx,
                   const RenderOptions& options, RenderNotes* notes) {
    const auto [outWidth, outHeight] = renderedSize(widthPx, heightPx, options);
    if (face.width() != outWidth || face.height() != outHeight)
        throw RenderError("a face of " + std::to_string(outWidth) + " x " + std::to_string(outHeight) + " pixels is not drawn on a picture of " +
                          std::to_string(face.width()) + " x " + std::to_string(face.height()));
    ContextHandle context = contextFor(face);
    // From here on the Painter works in face pixels, whatever the output size.
    cairo_scale(context.get(), options.scale, options.scale);
    setFontOptions(context.get());

    // At scale 1 the elements keep their own filters even when smooth scaling is asked for.
    Painter painter(context.get(), bitmaps, notes, options.smoothScaling && options.scale > 1.0);
    for (const ElementFrame& element : frame.elements) painter.draw(element);
    // The fonts replace what the notes held, while skipped elements are added to it; a caller
    // reusing one RenderNotes sees the skips of earlier frames too.
    if (notes) notes->fonts = painter.fonts();
    cairo_surface_flush(face.surface());
}

Image renderFrame(const Frame& frame, const BitmapSource& bitmaps, int widthPx, int heightPx,
                  const RenderOptions& options, RenderNotes* notes) {
    const auto [outWidth, outHeight] = renderedSize(widthPx, heightPx, options);
    Image image(outWidth, outHeight);
    renderFrameOn(image, frame, bitmaps, widthPx, heightPx, options, notes);
    return image;
}

std::pair<int, int> faceSize(const Frame& frame, const BitmapSource& bitmaps) {
    if (frame.elements.empty()) throw RenderError("gauge " + frame.gauge + " has no elements to draw");
    // The first element is the root. If it has a bitmap, that alone sets the size, and elements
    // reaching past it do not enlarge the face.
    const ElementFrame& root = frame.elements.front();
    if (root.kind != ELEMENT_KIND_STRING && root.bitmapId >= 0) {
        const IndexedBitmap& background = bitmaps.bitmap(root.bitmapId);
        return {background.width, background.height};
    }
    // Starting at 1 keeps the face at least 1 x 1 when boxes are empty or lie at negative
    // positions. A text box at x 10, 50 wide, and a bitmap at x 40, 30 wide, give a right edge of
    // 70.
    int right = 1, bottom = 1;
    for (const ElementFrame& element : frame.elements) {
        int w = element.boxWidth, h = element.boxHeight;
        if (element.kind != ELEMENT_KIND_STRING && element.bitmapId >= 0) {
            const IndexedBitmap& picture = bitmaps.bitmap(element.bitmapId);
            w = picture.width;
            h = picture.height;
        }
        right = std::max(right, element.x + w);
        bottom = std::max(bottom, element.y + h);
    }
    return {std::min(right, kMaxImageSidePx), std::min(bottom, kMaxImageSidePx)};
}

}  // namespace bench
