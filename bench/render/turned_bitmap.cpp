#include "bench/render/turned_bitmap.h"

#include <pixman.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace bench {

namespace {

constexpr double kFarPx = 1e6;  // beyond any picture

// Around each piece of a bitmap, in its own pixels: a device pixel whose centre falls within half a
// pixel of a piece can take colour from it through a bilinear filter; a whole pixel keeps clear of
// any rounding.
constexpr double kPieceMarginPx = 1.0;
// What the pieces reach is gathered in bands of this many device rows, and spans of a band closer
// than kJoinPx are visited as one.
constexpr int kBandPx = 8;
constexpr int kJoinPx = 2;

// Fixed-point translations and factors beyond this are not taken, as cairo does not.
constexpr double kLargestFixedInt = 32767.0;
// cairo's own epsilon for a unit scale: one of its 24.8 fixed-point units.
constexpr double kScalingEpsilon = 1.0 / 256.0;
// pixman's bilinear weights have 7 bits.
constexpr int kBilinearBits = 7;
constexpr uint32_t kOpaque = 0xFFu;

bool finite(const cairo_matrix_t& m) {
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) && std::isfinite(m.x0) &&
           std::isfinite(m.y0);
}

// cairo's conversions to fixed point add a number that leaves the fixed-point value in the low
// bits of a double. Built for the x87 (as the i386 libraries are), the sum is rounded to the x87's
// 64-bit mantissa first and then stored as a double: rounded twice, which a value a hair under a
// half can feel. So done here too.
int32_t cairoFixed(double value, long double magic) {
    const volatile double stored = static_cast<double>(static_cast<long double>(value) + magic);
    const double copy = stored;
    uint64_t bits = 0;
    std::memcpy(&bits, &copy, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}
constexpr long double kMagic16_16 = 103079215104.0L;  // 1.5 * 2^36
constexpr long double kMagic24_8 = 26388279066624.0L;  // 1.5 * 2^44

// cairo's 16.16 fixed point.
pixman_fixed_t toFixed(double value) { return cairoFixed(value, kMagic16_16); }

bool hasUnityScale(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    if (!(std::fabs(det * det - 1.0) < kScalingEpsilon)) return false;
    return (std::fabs(m.xy) < kScalingEpsilon && std::fabs(m.yx) < kScalingEpsilon) ||
           (std::fabs(m.xx) < kScalingEpsilon && std::fabs(m.yy) < kScalingEpsilon);
}

// How an image is sampled for a device pixel: at the pixel plus the offset, carried by the matrix
// unless `identity`.
struct Sampling {
    pixman_transform_t matrix;
    bool identity = true;
    int offsetX = 0, offsetY = 0;
};

// The sampling cairo sets up for a surface pattern of this matrix (device to pattern pixels) when
// it composites a box whose middle is (middleX, middleY): a translation as an offset alone; any
// other matrix with an integer translation taken out into the offset, the rest in fixed point with
// its translation corrected so that the middle lands where the exact matrix puts it.
std::optional<Sampling> cairoSampling(const cairo_matrix_t& toPattern, cairo_filter_t filter, double middleX, double middleY) {
    Sampling out;
    pixman_transform_init_identity(&out.matrix);
    if (toPattern.xx == 1.0 && toPattern.yx == 0.0 && toPattern.xy == 0.0 && toPattern.yy == 1.0) {
        if (toPattern.x0 == 0.0 && toPattern.y0 == 0.0) return out;
        double tx = toPattern.x0, ty = toPattern.y0;
        bool whole = true;
        if (filter == CAIRO_FILTER_NEAREST) {
            tx = std::ceil(tx - 0.5);  // the pixel whose centre is nearest
            ty = std::ceil(ty - 0.5);
        } else if (tx != std::floor(tx) || ty != std::floor(ty)) {
            whole = false;
        }
        if (whole && std::fabs(tx) <= kLargestFixedInt && std::fabs(ty) <= kLargestFixedInt) {
            out.offsetX = static_cast<int>(std::floor(tx + 0.5));
            out.offsetY = static_cast<int>(std::floor(ty + 0.5));
            return out;
        }
    }
    out.identity = false;
    cairo_matrix_t m = toPattern;
    if (m.x0 != 0.0 || m.y0 != 0.0) {
        // The integer translation whose rest leaves the smallest numbers, of four candidates.
        // In the x87's precision, as cairo works it out.
        long double tx = m.x0, ty = m.y0, norm = std::max(std::fabs(tx), std::fabs(ty));
        for (int i = -1; i < 2; i += 2) {
            for (int j = -1; j < 2; j += 2) {
                long double den = (m.xx + i) * static_cast<long double>(m.yy + j) - static_cast<long double>(m.xy) * m.yx;
                if (std::fabs(den) < DBL_EPSILON) continue;
                long double x = static_cast<long double>(m.y0) * m.xy - m.x0 * static_cast<long double>(m.yy + j);
                long double y = static_cast<long double>(m.x0) * m.yx - m.y0 * static_cast<long double>(m.xx + i);
                den = 1 / den;
                x *= den;
                y *= den;
                const long double candidate = std::max(std::fabs(x), std::fabs(y));
                if (norm > candidate) {
                    norm = candidate;
                    tx = x;
                    ty = y;
                }
            }
        }
        const double wholeX = std::floor(static_cast<double>(tx)), wholeY = std::floor(static_cast<double>(ty));
        if (!(std::fabs(wholeX) <= INT_MAX && std::fabs(wholeY) <= INT_MAX)) return std::nullopt;
        out.offsetX = static_cast<int>(-wholeX);
        out.offsetY = static_cast<int>(-wholeY);
        cairo_matrix_translate(&m, wholeX, wholeY);
    }
    pixman_transform_t& t = out.matrix;
    t.matrix[0][0] = toFixed(m.xx);
    t.matrix[0][1] = toFixed(m.xy);
    t.matrix[0][2] = toFixed(m.x0);
    t.matrix[1][0] = toFixed(m.yx);
    t.matrix[1][1] = toFixed(m.yy);
    t.matrix[1][2] = toFixed(m.y0);
    if (hasUnityScale(m)) return out;
    for (double factor : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0}) {
        if (std::fabs(factor) > kLargestFixedInt) return std::nullopt;
    }
    cairo_matrix_t back = m;
    if (cairo_matrix_invert(&back) != CAIRO_STATUS_SUCCESS) return out;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        pixman_vector_t v = {{toFixed(middleX), toFixed(middleY), pixman_fixed_1}};
        if (!pixman_transform_point_3d(&t, &v)) return out;
        double x = pixman_fixed_to_double(v.vector[0]), y = pixman_fixed_to_double(v.vector[1]);
        cairo_matrix_transform_point(&back, &x, &y);
        x -= middleX;
        y -= middleY;
        cairo_matrix_transform_distance(&m, &x, &y);
        const pixman_fixed_t dx = toFixed(x), dy = toFixed(y);
        t.matrix[0][2] -= dx;
        t.matrix[1][2] -= dy;
        if (dx == 0 && dy == 0) break;
    }
    return out;
}

bool isTranslation(const cairo_matrix_t& m) { return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0; }

// A matrix of quarter turns and whole-pixel moves maps pixels one to one: cairo samples it nearest.
cairo_filter_t effectiveFilter(const cairo_matrix_t& toPattern, cairo_filter_t filter) {
    if (filter == CAIRO_FILTER_NEAREST || !hasUnityScale(toPattern)) return filter;
    const auto whole = [](double v) { return (cairoFixed(v, kMagic24_8) & 0xFF) == 0; };  // 24.8 fixed point
    return whole(toPattern.x0) && whole(toPattern.y0) ? CAIRO_FILTER_NEAREST : filter;
}

// A translation by whole pixels as cairo snaps it for nearest sampling.
cairo_matrix_t snappedForNearest(cairo_matrix_t m) {
    if (isTranslation(m) && (m.x0 != 0.0 || m.y0 != 0.0)) {
        const double tx = std::ceil(m.x0 - 0.5), ty = std::ceil(m.y0 - 0.5);
        if (std::fabs(tx) <= kLargestFixedInt && std::fabs(ty) <= kLargestFixedInt) {
            m.x0 = std::floor(tx + 0.5);
            m.y0 = std::floor(ty + 0.5);
        }
    }
    return m;
}

// The device pixels a surface pattern of this matrix (device to pattern pixels) can colour, as
// cairo bounds them: the surface's box, widened for the filter, carried to the device and rounded.
std::optional<DeviceBox> patternExtent(const cairo_matrix_t& toPattern, int widthPx, int heightPx, cairo_filter_t filter) {
    double x1 = 0.0, y1 = 0.0, x2 = widthPx, y2 = heightPx;
    bool roundX = false, roundY = false;
    if (filter == CAIRO_FILTER_NEAREST || filter == CAIRO_FILTER_FAST) {
        constexpr double kHalfPixelFudge = 0.004;  // which way a half goes is not known
        roundX = roundY = true;
        x1 -= kHalfPixelFudge;
        y1 -= kHalfPixelFudge;
        x2 += kHalfPixelFudge;
        y2 += kHalfPixelFudge;
    } else if (filter != CAIRO_FILTER_BEST) {
        // Scaled up, a filter blurs the edge out by half a pixel.
        if (std::hypot(toPattern.xx, toPattern.yx) < 1.0) {
            x1 -= 0.5;
            x2 += 0.5;
            roundX = true;
        }
        if (std::hypot(toPattern.xy, toPattern.yy) < 1.0) {
            y1 -= 0.5;
            y2 += 0.5;
            roundY = true;
        }
    }
    if (isTranslation(toPattern)) {
        x1 -= toPattern.x0;
        x2 -= toPattern.x0;
        y1 -= toPattern.y0;
        y2 -= toPattern.y0;
    } else {
        cairo_matrix_t toDevice = toPattern;
        if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        if (toDevice.xy == 0.0 && toDevice.yx == 0.0) {
            // Each axis on its own: scaled (the ends in order again), then shifted.
            const auto scaleAndShift = [](double& lo, double& hi, double scale, double shift) {
                if (scale != 1.0) {
                    const double a = lo * scale, b = hi * scale;
                    lo = std::min(a, b);
                    hi = std::max(a, b);
                }
                if (shift != 0.0) {
                    lo += shift;
                    hi += shift;
                }
            };
            scaleAndShift(x1, x2, toDevice.xx, toDevice.x0);
            scaleAndShift(y1, y2, toDevice.yy, toDevice.y0);
        } else {
            double quadX[4] = {x1, x2, x1, x2}, quadY[4] = {y1, y1, y2, y2};
            for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&toDevice, &quadX[i], &quadY[i]);
            x1 = x2 = quadX[0];
            y1 = y2 = quadY[0];
            for (int i = 1; i < 4; ++i) {
                if (quadX[i] < x1) x1 = quadX[i];
                if (quadX[i] > x2) x2 = quadX[i];
                if (quadY[i] < y1) y1 = quadY[i];
                if (quadY[i] > y2) y2 = quadY[i];
            }
        }
    }
    if (!roundX) {
        x1 -= 0.5;
        x2 += 0.5;
    }
    if (!roundY) {
        y1 -= 0.5;
        y2 += 0.5;
    }
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return std::nullopt;
    const auto rounded = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -kFarPx, kFarPx) + 0.5)); };
    return DeviceBox{rounded(x1), rounded(y1), rounded(x2), rounded(y2)};
}

DeviceBox intersect(const DeviceBox& a, const DeviceBox& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The context's device-to-user matrix exactly as cairo holds it (the matrix a source set now takes).
cairo_matrix_t deviceToUser(cairo_t* context) {
    double x0 = 0.0, y0 = 0.0, xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0;
    cairo_device_to_user(context, &x0, &y0);
    cairo_device_to_user_distance(context, &xx, &yx);
    cairo_device_to_user_distance(context, &xy, &yy);
    cairo_matrix_t m;
    cairo_matrix_init(&m, xx, yx, xy, yy, x0, y0);
    return m;
}

// The device pixels that the pieces of a bitmap reach, in bands that do not overlap, inside `within`.
std::vector<DeviceBox> piecesReach(const cairo_matrix_t& toDevice, const BitmapSurface& picture, const DeviceBox& within) {
    struct Span {
        int band, left, right;
    };
    const size_t bandCount = static_cast<size_t>((within.y2 - within.y1 + kBandPx - 1) / kBandPx);
    std::vector<int> bandTops(bandCount, INT_MAX), bandBottoms(bandCount, INT_MIN);  // of what reaches into each
    std::vector<Span> spans;
    spans.reserve(picture.shownPieces.size() * 4);
    for (const BitmapBox& piece : picture.shownPieces) {
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        for (double cornerX : {piece.x - kPieceMarginPx, piece.x + piece.width + kPieceMarginPx}) {
            for (double cornerY : {piece.y - kPieceMarginPx, piece.y + piece.height + kPieceMarginPx}) {
                const double x = toDevice.xx * cornerX + toDevice.xy * cornerY + toDevice.x0;
                const double y = toDevice.yx * cornerX + toDevice.yy * cornerY + toDevice.y0;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // Cut to the box first, whose sides are whole: then rounding is the integer's, without
        // the library's floor and ceil, which cost more than the rest of a piece here.
        const auto down = [](double v, int low, int high) {
            v = std::clamp(v, double(low), double(high));
            const int whole = static_cast<int>(v);
            return whole > v ? whole - 1 : whole;
        };
        const auto up = [](double v, int low, int high) {
            v = std::clamp(v, double(low), double(high));
            const int whole = static_cast<int>(v);
            return whole < v ? whole + 1 : whole;
        };
        const DeviceBox reach{down(left, within.x1, within.x2), down(top, within.y1, within.y2), up(right, within.x1, within.x2),
                              up(bottom, within.y1, within.y2)};
        if (reach.empty()) continue;
        for (int b = (reach.y1 - within.y1) / kBandPx; b <= (reach.y2 - 1 - within.y1) / kBandPx; ++b) {
            const int bandTop = within.y1 + b * kBandPx;
            spans.push_back({b, reach.x1, reach.x2});
            bandTops[static_cast<size_t>(b)] = std::min(bandTops[static_cast<size_t>(b)], std::max(reach.y1, bandTop));
            bandBottoms[static_cast<size_t>(b)] = std::max(bandBottoms[static_cast<size_t>(b)], std::min(reach.y2, bandTop + kBandPx));
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.band != b.band ? a.band < b.band : a.left < b.left; });
    std::vector<DeviceBox> boxes;
    for (size_t i = 0; i < spans.size();) {
        Span joined = spans[i++];
        while (i < spans.size() && spans[i].band == joined.band && spans[i].left <= joined.right + kJoinPx) {
            joined.right = std::max(joined.right, spans[i++].right);
        }
        const size_t band = static_cast<size_t>(joined.band);
        boxes.push_back({joined.left, bandTops[band], joined.right, bandBottoms[band]});
    }
    return boxes;
}

// pixman's arithmetic on 8-bit channels, two at a time in the red-blue and alpha-green halves.
constexpr uint32_t kRedBlue = 0x00FF00FFu;
constexpr uint32_t kRedBlueHalf = 0x00800080u;
constexpr uint32_t kRedBlueCarry = 0x01000100u;

// Each channel times a / 255, rounded.
inline uint32_t multiplyHalf(uint32_t x, uint32_t a) {
    uint32_t t = (x & kRedBlue) * a + kRedBlueHalf;
    return ((t + ((t >> 8) & kRedBlue)) >> 8) & kRedBlue;
}
inline uint32_t multiply(uint32_t x, uint32_t a) { return multiplyHalf(x, a) | (multiplyHalf(x >> 8, a) << 8); }

// Each channel summed, saturated at 255.
inline uint32_t addHalf(uint32_t x, uint32_t y) {
    uint32_t t = x + y;
    t |= kRedBlueCarry - ((t >> 8) & kRedBlue);
    return t & kRedBlue;
}

// OVER: source + destination * (1 - source alpha).
inline uint32_t over(uint32_t source, uint32_t destination) {
    const uint32_t alpha = source >> 24;
    if (alpha == kOpaque) return source;
    const uint32_t fade = kOpaque - alpha;
    return addHalf(multiplyHalf(destination, fade), source & kRedBlue) |
           (addHalf(multiplyHalf(destination >> 8, fade), (source >> 8) & kRedBlue) << 8);
}

// pixman's bilinear interpolation with 7-bit weights, each channel rounded down.
inline uint32_t interpolate(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int distX, int distY) {
    distX <<= 8 - kBilinearBits;
    distY <<= 8 - kBilinearBits;
    const uint32_t wBR = distX * distY;
    const uint32_t wTR = (distX << 8) - wBR;
    const uint32_t wBL = (distY << 8) - wBR;
    const uint32_t wTL = 256 * 256 - (distY << 8) - (distX << 8) + wBR;
    // Blue, and green in the top byte.
    uint32_t r = (tl & 0xFF) * wTL + (tr & 0xFF) * wTR + (bl & 0xFF) * wBL + (br & 0xFF) * wBR;
    uint32_t f = (tl & 0xFF00) * wTL + (tr & 0xFF00) * wTR + (bl & 0xFF00) * wBL + (br & 0xFF00) * wBR;
    r |= f & 0xFF000000u;
    tl >>= 16;
    tr >>= 16;
    bl >>= 16;
    br >>= 16;
    r >>= 16;
    // Red, and alpha in the top byte.
    f = (tl & 0xFF) * wTL + (tr & 0xFF) * wTR + (bl & 0xFF) * wBL + (br & 0xFF) * wBR;
    r |= f & 0x00FF0000u;
    f = (tl & 0xFF00) * wTL + (tr & 0xFF00) * wTR + (bl & 0xFF00) * wBL + (br & 0xFF00) * wBR;
    r |= f & 0xFF000000u;
    return r;
}

struct Pixels {
    const uint8_t* data;
    int stride, width, height;

    explicit Pixels(cairo_surface_t* surface)
        : data(cairo_image_surface_get_data(surface)),
          stride(cairo_image_surface_get_stride(surface)),
          width(cairo_image_surface_get_width(surface)),
          height(cairo_image_surface_get_height(surface)) {}
    // Outside the image: clear.
    uint32_t alpha(int x, int y) const {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) || static_cast<unsigned>(y) >= static_cast<unsigned>(height))
            return 0;
        return data[static_cast<ptrdiff_t>(y) * stride + x];
    }
};

// Where a sampling puts the centres of device pixels. pixman carries the centre of a row's first
// pixel and steps from there by the matrix's first column; it rounds the one product with the
// centres' half-pixel parts, the same for every pixel, so every centre lies a whole number of
// columns away from any other: from one centre carried by pixman, all follow exactly.
class Samples {
public:
    // False when pixman cannot carry the reference pixel.
    bool start(const Sampling& s, int x, int y) {
        pixman_vector_t v = {{pixman_int_to_fixed(x + s.offsetX) + pixman_fixed_1 / 2,
                              pixman_int_to_fixed(y + s.offsetY) + pixman_fixed_1 / 2, pixman_fixed_1}};
        if (!pixman_transform_point_3d(&s.matrix, &v)) return false;
        m_ = &s.matrix;
        x_ = x;
        y_ = y;
        atX_ = v.vector[0];
        atY_ = v.vector[1];
        return true;
    }
    // Device pixel (x, y); false where pixman's 32 bits would not hold it.
    bool at(int x, int y, pixman_fixed_t& outX, pixman_fixed_t& outY) const {
        const int64_t dx = x - x_, dy = y - y_;
        const int64_t sx = atX_ + dx * m_->matrix[0][0] + dy * m_->matrix[0][1];
        const int64_t sy = atY_ + dx * m_->matrix[1][0] + dy * m_->matrix[1][1];
        if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return false;
        outX = static_cast<pixman_fixed_t>(sx);
        outY = static_cast<pixman_fixed_t>(sy);
        return true;
    }

private:
    const pixman_transform_t* m_ = nullptr;
    int x_ = 0, y_ = 0;
    int64_t atX_ = 0, atY_ = 0;
};

enum class MaskKind { none, placed, carried };

// One device row from x1 to x2: the bitmap sampled by the source sampling (bilinear or nearest),
// through the mask (none, placed at an offset, or carried by its own sampling), OVER the row.
template <bool kBilinear, MaskKind kMask>
void compositeRow(uint32_t* row, int y, int x1, int x2, const BitmapSurface& source, const Sampling& sourceSampling,
                  const Samples& sourceSamples, const Pixels* mask, const Sampling* maskSampling, const Samples* maskSamples) {
    pixman_fixed_t sx = 0, sy = 0;
    if (!sourceSamples.at(x1, y, sx, sy)) return;
    const pixman_fixed_t stepX = sourceSampling.matrix.matrix[0][0], stepY = sourceSampling.matrix.matrix[1][0];
    pixman_fixed_t mx = 0, my = 0, maskStepX = 0, maskStepY = 0;
    if constexpr (kMask == MaskKind::carried) {
        if (!maskSamples->at(x1, y, mx, my)) return;
        maskStepX = maskSampling->matrix.matrix[0][0];
        maskStepY = maskSampling->matrix.matrix[1][0];
    }
    const unsigned width = static_cast<unsigned>(source.width), height = static_cast<unsigned>(source.height);
    const uint32_t* framed = source.framed.data();
    const int framedWidth = source.width + 2;
    for (int x = x1; x < x2; ++x, sx += stepX, sy += stepY, mx += maskStepX, my += maskStepY) {
        uint32_t colour;
        if constexpr (kBilinear) {
            const pixman_fixed_t cornerX = sx - pixman_fixed_1 / 2, cornerY = sy - pixman_fixed_1 / 2;
            // The four pixels from (left, top), one row and column more in the framed copy; all
            // outside when left + 1 < 0 or left >= width, that is left + 1 > width as unsigned.
            const int left = pixman_fixed_to_int(cornerX) + 1, top = pixman_fixed_to_int(cornerY) + 1;
            if (static_cast<unsigned>(left) > width || static_cast<unsigned>(top) > height) continue;
            const uint32_t* upper = framed + top * framedWidth + left;
            const uint32_t tl = upper[0], tr = upper[1], bl = upper[framedWidth], br = upper[framedWidth + 1];
            if ((tl | tr | bl | br) == 0) continue;
            colour = interpolate(tl, tr, bl, br, (cornerX >> (16 - kBilinearBits)) & ((1 << kBilinearBits) - 1),
                                 (cornerY >> (16 - kBilinearBits)) & ((1 << kBilinearBits) - 1));
        } else {
            const int px = pixman_fixed_to_int(sx - pixman_fixed_e), py = pixman_fixed_to_int(sy - pixman_fixed_e);
            if (static_cast<unsigned>(px) >= width || static_cast<unsigned>(py) >= height) continue;
            colour = framed[(py + 1) * framedWidth + px + 1];
        }
        if (colour == 0) continue;
        if constexpr (kMask != MaskKind::none) {
            uint32_t m;
            if constexpr (kMask == MaskKind::placed) {
                m = mask->alpha(x + maskSampling->offsetX, y + maskSampling->offsetY);
            } else {
                m = mask->alpha(pixman_fixed_to_int(mx - pixman_fixed_e), pixman_fixed_to_int(my - pixman_fixed_e));
            }
            if (m == 0) continue;
            if (m != kOpaque) colour = multiply(colour, m);
        }
        row[x] = over(colour, row[x]);
    }
}

using RowFunction = void (*)(uint32_t*, int, int, int, const BitmapSurface&, const Sampling&, const Samples&, const Pixels*,
                             const Sampling*, const Samples*);

template <bool kBilinear>
RowFunction rowFunction(const Sampling* maskSampling) {
    if (maskSampling == nullptr) return compositeRow<kBilinear, MaskKind::none>;
    if (maskSampling->identity) return compositeRow<kBilinear, MaskKind::placed>;
    return compositeRow<kBilinear, MaskKind::carried>;
}

}  // namespace

std::optional<DeviceBox> shownReach(cairo_t* context, const BitmapSurface& picture) {
    const double left = picture.shownX - kShownMarginPx, top = picture.shownY - kShownMarginPx;
    const double right = picture.shownX + picture.shownWidth + kShownMarginPx;
    const double bottom = picture.shownY + picture.shownHeight + kShownMarginPx;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (double cornerX : {left, right}) {
        for (double cornerY : {top, bottom}) {
            double x = cornerX, y = cornerY;
            cairo_user_to_device(context, &x, &y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return std::nullopt;
    return DeviceBox{static_cast<int>(std::floor(std::max(minX, -kFarPx))), static_cast<int>(std::floor(std::max(minY, -kFarPx))),
                     static_cast<int>(std::ceil(std::min(maxX, kFarPx))), static_cast<int>(std::ceil(std::min(maxY, kFarPx)))};
}

TurnedMask maskAt(cairo_t* context, cairo_surface_t* mask, double x, double y) {
    TurnedMask out{.surface = mask};
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -x, -y);
    const cairo_matrix_t toUser = deviceToUser(context);
    const bool identity = toUser.xx == 1.0 && toUser.yx == 0.0 && toUser.xy == 0.0 && toUser.yy == 1.0 && toUser.x0 == 0.0 &&
                          toUser.y0 == 0.0;
    if (identity) {
        out.deviceToMask = place;
    } else {
        cairo_matrix_multiply(&out.deviceToMask, &toUser, &place);
    }
    return out;
}

bool drawTurned(cairo_t* context, const BitmapSurface& picture, cairo_filter_t filter, const TurnedMask* mask) {
    cairo_surface_t* target = cairo_get_target(context);
    if (filter != CAIRO_FILTER_NEAREST && filter != CAIRO_FILTER_BILINEAR) return false;
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(picture.surface) != CAIRO_FORMAT_ARGB32 ||
        picture.framed.size() != static_cast<size_t>(picture.width + 2) * static_cast<size_t>(picture.height + 2))
        return false;
    if (mask && (mask->surface == nullptr || cairo_surface_get_type(mask->surface) != CAIRO_SURFACE_TYPE_IMAGE ||
                 cairo_image_surface_get_format(mask->surface) != CAIRO_FORMAT_A8 || !finite(mask->deviceToMask)))
        return false;
    cairo_matrix_t toDevice;
    cairo_get_matrix(context, &toDevice);
    const cairo_matrix_t toBitmap = deviceToUser(context);
    if (!finite(toDevice) || !finite(toBitmap)) return false;
    filter = effectiveFilter(toBitmap, filter);
    const cairo_matrix_t toMask = mask ? snappedForNearest(mask->deviceToMask) : cairo_matrix_t{};

    // What cairo composites: the target, the clip of the shown box, and what the bitmap (and the
    // mask) can colour. Its middle fixes the fixed-point transformations.
    const std::optional<DeviceBox> clip = shownReach(context, picture);
    const std::optional<DeviceBox> sourceExtent = patternExtent(toBitmap, picture.width, picture.height, filter);
    if (!clip || !sourceExtent) return false;
    DeviceBox bounded = intersect(
        {0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)}, intersect(*clip, *sourceExtent));
    if (mask) {
        const std::optional<DeviceBox> maskExtent =
            patternExtent(toMask, cairo_image_surface_get_width(mask->surface),
                          cairo_image_surface_get_height(mask->surface), CAIRO_FILTER_NEAREST);
        if (!maskExtent) return false;
        bounded = intersect(bounded, *maskExtent);
    }
    if (bounded.empty()) return true;  // cairo draws nothing either
    const double middleX = bounded.x1 + (bounded.x2 - bounded.x1) / 2.0;
    const double middleY = bounded.y1 + (bounded.y2 - bounded.y1) / 2.0;
    const std::optional<Sampling> sourceSampling = cairoSampling(toBitmap, filter, middleX, middleY);
    std::optional<Sampling> maskSampling;
    if (mask) maskSampling = cairoSampling(toMask, CAIRO_FILTER_NEAREST, middleX, middleY);
    if (!sourceSampling || (mask && !maskSampling)) return false;
    const Sampling* maskPlace = maskSampling ? &*maskSampling : nullptr;
    Samples sourceSamples, maskSamples;
    if (!sourceSamples.start(*sourceSampling, bounded.x1, bounded.y1)) return false;
    if (maskPlace && !maskPlace->identity && !maskSamples.start(*maskPlace, bounded.x1, bounded.y1)) return false;

    // The bitmap and the mask are shared by every thread that draws and never written after they
    // are made: read as they are, not flushed.
    const std::optional<Pixels> maskPixels = mask ? std::optional<Pixels>(Pixels(mask->surface)) : std::nullopt;
    cairo_surface_flush(target);
    uint8_t* targetData = cairo_image_surface_get_data(target);
    const int targetStride = cairo_image_surface_get_stride(target);
    const RowFunction composite = filter == CAIRO_FILTER_BILINEAR ? rowFunction<true>(maskPlace) : rowFunction<false>(maskPlace);
    for (const DeviceBox& box : piecesReach(toDevice, picture, bounded)) {
        for (int y = box.y1; y < box.y2; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(targetData + static_cast<ptrdiff_t>(y) * targetStride);
            composite(row, y, box.x1, box.x2, picture, *sourceSampling, sourceSamples, maskPixels ? &*maskPixels : nullptr,
                      maskPlace, &maskSamples);
        }
    }
    cairo_surface_mark_dirty_rectangle(target, bounded.x1, bounded.y1, bounded.x2 - bounded.x1, bounded.y2 - bounded.y1);
    return true;
}

}  // namespace bench
