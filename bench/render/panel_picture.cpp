#include "bench/render/panel_picture.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

constexpr double kSheetMarginPx = 16.0;
constexpr double kTileGapPx = 14.0;
constexpr double kCaptionHeightPx = 22.0;
constexpr double kCaptionFontPx = 13.0;
constexpr double kTitleHeightPx = 34.0;
constexpr double kTitleFontPx = 18.0;
constexpr const char* kCaptionFamily = "DejaVu Sans";

void fillArgb(cairo_t* cr, uint32_t argb) {
    setSourceRgb(cr, argb & 0xFFFFFF, (argb >> 24) / 255.0);
    cairo_paint(cr);
}

// Text fitted into a width: the font shrinks down to 70 %, then the text is cut with an ellipsis.
void caption(cairo_t* cr, const std::string& text, double x, double y, double widthPx, double fontPx, bool bold) {
    cairo_select_font_face(cr, kCaptionFamily, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontPx);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    std::string shown = text;
    if (ext.x_advance > widthPx) {
        const double smaller = std::max(fontPx * 0.7, fontPx * widthPx / ext.x_advance);
        cairo_set_font_size(cr, smaller);
        cairo_text_extents(cr, shown.c_str(), &ext);
        while (ext.x_advance > widthPx && shown.size() > 1) {
            shown.pop_back();
            while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
            const std::string cut = shown + "...";
            cairo_text_extents(cr, cut.c_str(), &ext);
            if (ext.x_advance <= widthPx) { shown = cut; break; }
        }
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, shown.c_str());
}

}  // namespace

void paintScaled(cairo_t* cr, const Image& picture, double x, double y, double widthPx, double heightPx) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, widthPx / picture.width(), heightPx / picture.height());
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, picture.width(), picture.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

Image renderPanel(int widthPx, int heightPx, const std::vector<PanelItem>& items, uint32_t backgroundArgb) {
    Image panel(widthPx, heightPx);
    ContextHandle cr = contextFor(panel);
    fillArgb(cr.get(), backgroundArgb);
    for (const PanelItem& item : items) {
        if (item.frame == nullptr || item.bitmaps == nullptr || item.faceWidthPx < 1 || item.faceHeightPx < 1) continue;
        // Texts come out sharper when the gauge is drawn at its size than when its picture is stretched.
        const double up = std::max(static_cast<double>(item.widthPx) / item.faceWidthPx,
                                   static_cast<double>(item.heightPx) / item.faceHeightPx);
        RenderOptions options;
        options.scale = std::clamp(std::ceil(up * 4.0) / 4.0, 1.0, kMaxScale);
        const Image face = renderFrame(*item.frame, *item.bitmaps, item.faceWidthPx, item.faceHeightPx, options);
        paintScaled(cr.get(), face, item.x, item.y, item.widthPx, item.heightPx);
    }
    checkContext(cr.get(), "drawing the panel");
    return panel;
}

Image scaled(const Image& picture, double scale) {
    if (!(scale > 0.0) || scale > kMaxScale) throw RenderError("a picture cannot be scaled by " + std::to_string(scale));
    const int w = std::max(1, static_cast<int>(std::lround(picture.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture.height() * scale)));
    Image out(w, h);
    ContextHandle cr = contextFor(out);
    paintScaled(cr.get(), picture, 0, 0, w, h);
    return out;
}

Image contactSheet(const std::vector<SheetTile>& tiles, int columns, const std::string& title) {
    columns = std::max(1, std::min<int>(columns, std::max<size_t>(tiles.size(), 1)));
    double tileW = 1, tileH = 1;
    for (const SheetTile& t : tiles) {
        tileW = std::max<double>(tileW, t.picture.width());
        tileH = std::max<double>(tileH, t.picture.height());
    }
    const int rows = std::max<int>(1, (static_cast<int>(tiles.size()) + columns - 1) / columns);
    const double cellH = tileH + kCaptionHeightPx;
    const int width = static_cast<int>(2 * kSheetMarginPx + columns * tileW + (columns - 1) * kTileGapPx);
    const int height = static_cast<int>(2 * kSheetMarginPx + kTitleHeightPx + rows * cellH + (rows - 1) * kTileGapPx);
    Image sheet(width, height);
    ContextHandle cr = contextFor(sheet);
    fillArgb(cr.get(), 0xFF15171Au);
    cairo_set_source_rgb(cr.get(), 0.92, 0.92, 0.92);
    caption(cr.get(), tiles.empty() ? title + " (no marks)" : title, kSheetMarginPx, kSheetMarginPx + kTitleFontPx,
            width - 2 * kSheetMarginPx, kTitleFontPx, true);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const double x = kSheetMarginPx + static_cast<double>(i % columns) * (tileW + kTileGapPx);
        const double y = kSheetMarginPx + kTitleHeightPx + static_cast<double>(i / columns) * (cellH + kTileGapPx);
        const Image& p = tiles[i].picture;
        cairo_set_source_surface(cr.get(), p.surface(), x + (tileW - p.width()) / 2, y);
        cairo_paint(cr.get());
        cairo_set_source_rgb(cr.get(), 0.85, 0.88, 0.92);
        caption(cr.get(), tiles[i].caption, x + 2, y + tileH + kCaptionFontPx + 4, tileW - 4, kCaptionFontPx, false);
    }
    checkContext(cr.get(), "drawing the contact sheet");
    return sheet;
}

}  // namespace bench
