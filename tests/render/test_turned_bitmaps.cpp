// Turned bitmaps drawn by visiting only what their artwork reaches come out byte for byte as cairo
// draws them (the source painted whole, clipped to the box of what shows): needles and masked
// textures at angles that put samples on the edge of a rounding, at scales that put pixel centres
// between face pixels, sampled bilinear and nearest, over a background that shows every blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "bench/render/image.h"
#include "bench/render/turned_bitmap.h"
#include "render_fixtures.h"

namespace {

using namespace render_fixtures;

constexpr int kFacePx = 64;

enum : int32_t {
    kNeedle = 0x10,   // 29 x 7: a striped bar with a red tip, clear all round
    kTexture = 0x20,  // 24 x 24: dots on a ring and a bar across, its mask 0x21 a disc
};

const bench::MemoryBitmapSource& bitmaps() {
    static const bench::MemoryBitmapSource source = [] {
        bench::MemoryBitmapSource s;
        s.add(kNeedle, picture({
                           ".............................",
                           "..#s#s#s#s#s#s#s#s#s#s#s#rr..",
                           ".kkkkkkkkkkkkkkkkkkkkkkkkrrr.",
                           ".#g#g#g#g#g#g#g#g#g#g#g#grrrr",
                           ".kkkkkkkkkkkkkkkkkkkkkkkkrrr.",
                           "..#s#s#s#s#s#s#s#s#s#s#s#rr..",
                           ".............................",
                       }));
        std::vector<std::pair<int, int>> ring, disc;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const double r = std::hypot(x - 11.5, y - 11.5);
                if (r > 8.5 && r < 10.5 && (x + y) % 3 != 0) ring.push_back({x, y});
                if (y == 11 && x > 4 && x < 19) ring.push_back({x, y});
                if (r < 10.0) disc.push_back({x, y});
            }
        }
        s.add(kTexture, field(24, 24, '.', ring, 'u'));
        s.add(kTexture + 1, field(24, 24, '.', disc, '#'));
        return s;
    }();
    return source;
}

// A face that is neither clear nor opaque nor one colour, so that every blend shows.
bench::Image background(int sidePx) {
    bench::Image image(sidePx, sidePx);
    for (int y = 0; y < sidePx; ++y) {
        for (int x = 0; x < sidePx; ++x) {
            const uint32_t alpha = (x * 7 + y * 3) % 256;
            image.setArgb(x, y, (alpha << 24) | ((x * 4 % 256) << 16) | ((y * 4 % 256) << 8) | ((x + y) % 256));
        }
    }
    return image;
}

bool sameBytes(const bench::Image& a, const bench::Image& b, std::string& where) {
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.argb(x, y) != b.argb(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d, %d: %08X drawn, %08X by cairo", x, y, a.argb(x, y), b.argb(x, y));
                where = text;
                return false;
            }
        }
    }
    return true;
}

struct Turn {
    double angleDeg;
    double scale;
    cairo_filter_t filter;
};

std::vector<Turn> turns() {
    // Angles whose cosine lands a hair off a half of pixman's fixed-point unit, small turns whose
    // clip is bounded by another side than the bitmap's, quarter turns, and plain ones.
    const double angles[] = {0.5004623344200354, 4.3007479155846227, 19.5, 33.3, 45.0, 89.99, 90.0, 135.0,
                             168.3, 180.0, 250.0, 270.0, -79.5, 359.7};
    std::vector<Turn> out;
    for (double scale : {1.0, 1.5, 2.0, 3.0}) {
        for (cairo_filter_t filter : {CAIRO_FILTER_BILINEAR, CAIRO_FILTER_NEAREST}) {
            for (double angle : angles) out.push_back({angle, scale, filter});
        }
    }
    return out;
}

std::string describe(const Turn& t) {
    return std::to_string(t.angleDeg) + " degrees at scale " + std::to_string(t.scale) +
           (t.filter == CAIRO_FILTER_BILINEAR ? " bilinear" : " nearest");
}

// The needle turned about (30, 31), its own pivot at (3, 3).
void placeNeedle(cairo_t* cr, const Turn& t) {
    cairo_scale(cr, t.scale, t.scale);
    cairo_translate(cr, 30, 31);
    cairo_rotate(cr, t.angleDeg * std::numbers::pi / 180.0);
    cairo_translate(cr, -3, -3);
}

void clipToShown(cairo_t* cr, const bench::BitmapSurface& picture) {
    const std::optional<bench::DeviceBox> box = bench::shownReach(cr, picture);
    ASSERT_TRUE(box.has_value());
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box->x1, box->y1, box->x2 - box->x1, box->y2 - box->y1);
    cairo_restore(cr);
    cairo_clip(cr);
}

TEST(renderTurnedBitmaps, NeedleIsDrawnByteForByteAsCairoDrawsIt) {
    const bench::BitmapSurface& needle = bitmaps().colourSurface(kNeedle, true);
    for (const Turn& t : turns()) {
        SCOPED_TRACE(describe(t));
        const int side = static_cast<int>(std::ceil(kFacePx * t.scale));
        bench::Image byCairo = background(side), drawn = background(side);
        {
            bench::ContextHandle cr = bench::contextFor(byCairo);
            placeNeedle(cr.get(), t);
            cairo_set_source_surface(cr.get(), needle.surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr.get()), t.filter);
            clipToShown(cr.get(), needle);
            cairo_paint(cr.get());
        }
        {
            bench::ContextHandle cr = bench::contextFor(drawn);
            placeNeedle(cr.get(), t);
            ASSERT_TRUE(bench::drawTurned(cr.get(), needle, t.filter));
        }
        std::string where;
        EXPECT_TRUE(sameBytes(drawn, byCairo, where)) << where;
    }
}

// The texture moved by a fraction, turned about the face's (32, 33) and seen through its mask at (20, 21).
void placeTexture(cairo_t* cr, const Turn& t) {
    cairo_translate(cr, 32, 33);
    cairo_rotate(cr, -t.angleDeg * std::numbers::pi / 180.0);
    cairo_translate(cr, -1.25, 0.5);
    cairo_translate(cr, -12, -12);
}

TEST(renderTurnedBitmaps, MaskedTextureIsDrawnByteForByteAsCairoDrawsIt) {
    const bench::BitmapSurface& texture = bitmaps().colourSurface(kTexture, true);
    cairo_surface_t* mask = bitmaps().maskSurface(kTexture + 1);
    for (const Turn& t : turns()) {
        SCOPED_TRACE(describe(t));
        const int side = static_cast<int>(std::ceil(kFacePx * t.scale));
        bench::Image byCairo = background(side), drawn = background(side);
        {
            bench::ContextHandle cr = bench::contextFor(byCairo);
            cairo_scale(cr.get(), t.scale, t.scale);
            cairo_matrix_t face;
            cairo_get_matrix(cr.get(), &face);
            placeTexture(cr.get(), t);
            cairo_set_source_surface(cr.get(), texture.surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr.get()), t.filter);
            clipToShown(cr.get(), texture);
            cairo_set_matrix(cr.get(), &face);
            bench::PatternHandle maskPattern(cairo_pattern_create_for_surface(mask));
            cairo_matrix_t place;
            cairo_matrix_init_translate(&place, -20, -21);
            cairo_pattern_set_matrix(maskPattern.get(), &place);
            cairo_pattern_set_filter(maskPattern.get(), CAIRO_FILTER_NEAREST);
            cairo_mask(cr.get(), maskPattern.get());
        }
        {
            bench::ContextHandle cr = bench::contextFor(drawn);
            cairo_scale(cr.get(), t.scale, t.scale);
            const bench::TurnedMask through = bench::maskAt(cr.get(), mask, 20, 21);
            placeTexture(cr.get(), t);
            ASSERT_TRUE(bench::drawTurned(cr.get(), texture, t.filter, &through));
        }
        std::string where;
        EXPECT_TRUE(sameBytes(drawn, byCairo, where)) << where;
    }
}

TEST(renderTurnedBitmaps, OtherFiltersAndTargetsAreLeftToCairo) {
    const bench::BitmapSurface& needle = bitmaps().colourSurface(kNeedle, true);
    bench::Image face(kFacePx, kFacePx);
    bench::ContextHandle cr = bench::contextFor(face);
    placeNeedle(cr.get(), {30.0, 1.0, CAIRO_FILTER_GOOD});
    EXPECT_FALSE(bench::drawTurned(cr.get(), needle, CAIRO_FILTER_GOOD));
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFacePx, kFacePx);
    cairo_t* onRgb = cairo_create(rgb);
    placeNeedle(onRgb, {30.0, 1.0, CAIRO_FILTER_BILINEAR});
    EXPECT_FALSE(bench::drawTurned(onRgb, needle, CAIRO_FILTER_BILINEAR));
    cairo_destroy(onRgb);
    cairo_surface_destroy(rgb);
    for (int y = 0; y < kFacePx; ++y) {
        for (int x = 0; x < kFacePx; ++x) ASSERT_EQ(face.argb(x, y), 0u) << "drawn at " << x << ", " << y;
    }
}

}  // namespace
