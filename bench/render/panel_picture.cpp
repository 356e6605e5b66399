/*
 * Composes larger pictures from smaller ones: a panel of gauges over a backdrop of windows and
 * placeholders, and a contact sheet of captioned tiles. For a panel, each gauge is first drawn on
 * a transparent face of its own, then painted to its place and size, so later items cover earlier
 * ones. The text helpers measure with whatever font the context has at that moment, so a font must
 * be selected before they are called. The faces are reused within a thread, and a face must be
 * painted before the next one is asked for.
 */
#include "bench/render/panel_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench {

namespace {

// Contact sheet measures in picture pixels. kCaptionHeightPx covers the first caption line; each
// further line adds kCaptionLineHeightPx.
constexpr double kSheetMarginPx = 16.0;
constexpr double kTileGapPx = 14.0;
constexpr double kCaptionHeightPx = 22.0;
constexpr double kCaptionFontPx = 13.0;
constexpr double kTitleHeightPx = 34.0;
constexpr double kTitleFontPx = 18.0;
constexpr const char* kCaptionFamily = "DejaVu Sans";

// Takes straight alpha and blends over what is there, so the result is exactly this colour on a
// new, transparent picture. The paint ignores the context's scale and covers the whole picture.
void fillArgb(cairo_t* cr, uint32_t argb) {
    setSourceRgb(cr, argb & 0xFFFFFF, (argb >> 24) / 255.0);
    cairo_paint(cr);
}

constexpr double kCaptionLineHeightPx = 17.0;
constexpr int kMaxCaptionLines = 4;
constexpr double kWindowTitleFontPx = 13.0;
constexpr double kPlaceholderFontPx = 11.0;

// The advance, not the inked width, in the context's current font and units; trailing spaces
// count.
double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    return ext.x_advance;
}

// Cuts the text with an ellipsis to fit the width (UTF-8 kept whole).
std::string cutToFit(cairo_t* cr, std::string text, double widthPx) {
    if (textWidth(cr, text) <= widthPx) return text;
    while (!text.empty()) {
        text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        // The ellipsis is part of the measured width, so the result fits with it included.
        if (textWidth(cr, text + "...") <= widthPx) return text + "...";
    }
    // Reached with an empty text, when not even the ellipsis alone fits.
    return text;
}

// The words of the text in lines that fit the width; a word longer than a line is cut, and
// lines beyond `maxLines` are left out with an ellipsis on the last.
std::vector<std::string> wrapLines(cairo_t* cr, const std::string& text, double widthPx, int maxLines) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        // Runs of spaces count as one break, and leading or trailing spaces vanish; no other
        // character separates words.
        const size_t start = text.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string joined = line.empty() ? word : line + " " + word;
        // A word that starts a line is accepted whatever its width, or an overlong one would never
        // be placed; the last loop cuts it.
        if (line.empty() || textWidth(cr, joined) <= widthPx) {
            line = joined;
        } else {
            lines.push_back(line);
            line = word;
        }
        i = end;
    }
    // An empty text still gives one empty line, so callers can count on at least one.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    // Needs maxLines of at least 1, since back() is used on what remains. With five lines and a
    // limit of four, the fourth ends in the ellipsis and the fifth is dropped.
    if (static_cast<int>(lines.size()) > maxLines) {
        lines.resize(static_cast<size_t>(maxLines));
        lines.back() = cutToFit(cr, lines.back() + " ...", widthPx);
    }
    for (std::string& l : lines) l = cutToFit(cr, l, widthPx);
    return lines;
}

void selectFont(cairo_t* cr, double fontPx, bool bold) {
    cairo_select_font_face(cr, kCaptionFamily, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontPx);
}

// One line fitted into a width: the font shrinks down to 70 %, then the text is cut with an ellipsis.
void caption(cairo_t* cr, const std::string& text, double x, double y, double widthPx, double fontPx, bool bold) {
    selectFont(cr, fontPx, bold);
    const double w = textWidth(cr, text);
    // Text 130 wide in a room of 100 at font size 13 shrinks to 10. At 260 wide the size would be
    // 5, so it stops at 9.1 and the rest is cut. The changed size stays set in the context
    // afterwards.
    if (w > widthPx) cairo_set_font_size(cr, std::max(fontPx * 0.7, fontPx * widthPx / w));
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, cutToFit(cr, text, widthPx).c_str());
}

// Windows are drawn in list order, each with its title and mark, and the placeholders after them,
// so a placeholder covers a window it overlaps.
void drawBackdrop(cairo_t* cr, const PanelBackdrop& backdrop) {
    for (const PanelWindowPicture& w : backdrop.windows) {
        if (w.background != nullptr) paintScaled(cr, *w.background, w.x, w.y, w.widthPx, w.heightPx);
        // The title bar stands above the window's own rectangle, ending 2 short of its top edge.
        if (w.titleHeightPx > 0) {
            cairo_save(cr);
            setSourceRgb(cr, w.hiddenAtStart ? 0x3A3320 : 0x363A40);
            cairo_rectangle(cr, w.x, w.y - w.titleHeightPx, w.widthPx, w.titleHeightPx - 2);
            cairo_fill(cr);
            setSourceRgb(cr, w.hiddenAtStart ? 0xE8C060 : 0xE0E4EA);
            caption(cr, w.title, w.x + 6, w.y - w.titleHeightPx + kWindowTitleFontPx + 3, w.widthPx - 12, kWindowTitleFontPx, true);
            cairo_restore(cr);
        }
        if (w.hiddenAtStart) {
            // Without the save and restore, the dashes would carry over to the placeholder
            // outlines drawn later.
            cairo_save(cr);
            setSourceRgb(cr, 0xE8C060);
            const double dashes[] = {6.0, 4.0};
            cairo_set_dash(cr, dashes, 2, 0);
            cairo_set_line_width(cr, 1.0);
            // The half-pixel inset puts a line of width 1 on pixel centres, so at scale 1 it fills
            // one row or column instead of blurring over two.
            cairo_rectangle(cr, w.x + 0.5, w.y + 0.5, w.widthPx - 1, w.heightPx - 1);
            cairo_stroke(cr);
            // The mark in the window's lower right corner, over whatever stands there.
            selectFont(cr, kPlaceholderFontPx, true);
            const std::string mark = cutToFit(cr, "hidden at start", w.widthPx - 8);
            // Right-aligned by the width of the mark after cutting, 4 in from the edge; the 8
            // taken off above leaves the same on the left.
            cairo_move_to(cr, w.x + w.widthPx - 4 - textWidth(cr, mark), w.y + w.heightPx - 5);
            cairo_show_text(cr, mark.c_str());
            cairo_restore(cr);
        }
    }
    for (const PanelPlaceholderPicture& p : backdrop.placeholders) {
        cairo_save(cr);
        setSourceRgb(cr, 0x50545C, 0.85);
        cairo_rectangle(cr, p.x, p.y, p.widthPx, p.heightPx);
        // Keeps the rectangle as the current path, so the stroke below outlines it without
        // building it again.
        cairo_fill_preserve(cr);
        setSourceRgb(cr, 0xA0A6B0);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x + p.widthPx, p.y + p.heightPx);
        cairo_move_to(cr, p.x + p.widthPx, p.y);
        cairo_line_to(cr, p.x, p.y + p.heightPx);
        setSourceRgb(cr, 0x70757E);
        cairo_stroke(cr);
        selectFont(cr, kPlaceholderFontPx, false);
        // module! on one line and the gauge on the next when the whole does not fit.
        const double room = std::max(1, p.widthPx - 6);
        std::string label = p.label;
        // wrapLines breaks at spaces alone, so "abc!def" becomes "abc! def" to give it a place to
        // break. A label that fits is left as it is.
        if (const size_t bang = label.find('!'); bang != std::string::npos && textWidth(cr, label) > room) label.insert(bang + 1, " ");
        const std::vector<std::string> lines = wrapLines(cr, label, room, 3);
        setSourceRgb(cr, 0xF0F2F5);
        // Baseline of the first line, with the block centred at 13 a line: two lines in a height
        // of 60 give 30 - 13 + 11 = 28 below the top, and the second stands at 41.
        const double top = p.y + p.heightPx / 2.0 - lines.size() * (kPlaceholderFontPx + 2) / 2.0 + kPlaceholderFontPx;
        for (size_t i = 0; i < lines.size(); ++i) {
            cairo_move_to(cr, p.x + (p.widthPx - textWidth(cr, lines[i])) / 2.0, top + i * (kPlaceholderFontPx + 2));
            cairo_show_text(cr, lines[i].c_str());
        }
        cairo_restore(cr);
    }
}

// A clear face of this size for the gauges of a panel, kept by each drawing thread from one
// picture to the next: a face made anew for every picture costs the system's fresh zeroed memory,
// page by page, far more than clearing one already at hand.
const Image& clearFace(std::pair<int, int> size) {
    constexpr size_t kKeptFaces = 4;
    // One list for each thread, so no lock is needed. The returned reference holds until the next
    // call on the same thread, which may move or drop the pictures.
    thread_local std::vector<Image> kept;
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Image& f) { return f.width() == size.first && f.height() == size.second; });
    if (found == kept.end()) {
        // Drops the face made first, not the one longest unused; a fifth size pushes out the
        // first.
        if (kept.size() == kKeptFaces) kept.erase(kept.begin());
        kept.emplace_back(size.first, size.second);
        return kept.back();
    }
    cairo_surface_flush(found->surface());
    unsigned char* data = cairo_image_surface_get_data(found->surface());
    // Zero bytes are transparent pixels in ARGB32. Stride times height also covers any padding at
    // the row ends.
    std::memset(data, 0, static_cast<size_t>(cairo_image_surface_get_stride(found->surface())) * static_cast<size_t>(found->height()));
    cairo_surface_mark_dirty(found->surface());
    return *found;
}

}  // namespace

// Translating before scaling keeps x and y in the caller's units, while the rectangle is in the
// picture's own pixels. The restore also brings back the caller's source colour.
void paintScaled(cairo_t* cr, const Image& picture, double x, double y, double widthPx, double heightPx) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, widthPx / picture.width(), heightPx / picture.height());
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    // The filter belongs to the pattern that the line above has just made, so it has to be set
    // after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, picture.width(), picture.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

Image imageFromRgb(int widthPx, int heightPx, const std::vector<uint32_t>& rgbPixels) {
    Image image(widthPx, heightPx);
    // The constructor above has already refused sides below 1, so these casts cannot turn a
    // negative side into a huge count.
    if (rgbPixels.size() != static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx))
        throw RenderError("a bitmap of " + std::to_string(rgbPixels.size()) + " pixels is not " + std::to_string(widthPx) + " x " +
                          std::to_string(heightPx));
    cairo_surface_flush(image.surface());
    unsigned char* data = cairo_image_surface_get_data(image.surface());
    const int stride = cairo_image_surface_get_stride(image.surface());
    for (int y = 0; y < heightPx; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // Whatever the top byte held, alpha becomes 255; at full alpha, premultiplied and straight
        // colours are the same.
        for (int x = 0; x < widthPx; ++x) row[x] = 0xFF000000u | rgbPixels[static_cast<size_t>(y) * widthPx + x];
    }
    cairo_surface_mark_dirty(image.surface());
    return image;
}

Image renderPanel(int widthPx, int heightPx, const std::vector<PanelItem>& items, uint32_t backgroundArgb) {
    return renderPanel(widthPx, heightPx, items, PanelBackdrop{}, backgroundArgb);
}

Image renderPanel(int widthPx, int heightPx, const std::vector<PanelItem>& items, const PanelBackdrop& backdrop,
                  uint32_t backgroundArgb) {
    return renderPanelScaled(widthPx, heightPx, 1.0, items, backdrop, backgroundArgb);
}

Image renderPanelScaled(int pictureWidthPx, int pictureHeightPx, double scale, const std::vector<PanelItem>& items,
                        const PanelBackdrop& backdrop, uint32_t backgroundArgb) {
    // Written as a negated range so that NaN is refused too.
    if (!(scale > 0.0 && scale <= kMaxScale)) throw RenderError("a panel is not drawn at scale " + std::to_string(scale));
    // The picture's size is not derived from the scale: the caller gives both, and what falls
    // outside the picture is clipped.
    Image panel(pictureWidthPx, pictureHeightPx);
    ContextHandle cr = contextFor(panel);
    fillArgb(cr.get(), backgroundArgb);
    cairo_scale(cr.get(), scale, scale);  // from here on, places and sizes are the panel's own
    drawBackdrop(cr.get(), backdrop);
    for (const PanelItem& item : items) {
        // An item without a frame or bitmaps is passed over without an error. The face size test
        // also guards the divisions below.
        if (item.frame == nullptr || item.bitmaps == nullptr || item.faceWidthPx < 1 || item.faceHeightPx < 1) continue;
        // Texts come out sharper when the gauge is drawn at its size than when its picture is
        // stretched; its bitmaps are filtered smoothly on the way up.
        const double up = scale * std::max(static_cast<double>(item.widthPx) / item.faceWidthPx,
                                            static_cast<double>(item.heightPx) / item.faceHeightPx);
        RenderOptions options;
        // Rounded up to a quarter: 1.1 and 1.2 both give 1.25, so near sizes can share a kept
        // face. A gauge shown at half size is still drawn at 1 and reduced when painted.
        options.scale = std::clamp(std::ceil(up * 4.0) / 4.0, 1.0, kMaxScale);
        options.smoothScaling = true;
        // The reference is used up within this pass, before the next clearFace() can clear or drop
        // the picture.
        const Image& face = clearFace(renderedSize(item.faceWidthPx, item.faceHeightPx, options));
        renderFrameOn(face, *item.frame, *item.bitmaps, item.faceWidthPx, item.faceHeightPx, options);
        paintScaled(cr.get(), face, item.x, item.y, item.widthPx, item.heightPx);
    }
    checkContext(cr.get(), "drawing the panel");
    return panel;
}

Image scaled(const Image& picture, double scale) {
    if (!(scale > 0.0) || scale > kMaxScale) throw RenderError("a picture cannot be scaled by " + std::to_string(scale));
    // Rounded to whole pixels but never to nothing: 3 pixels at 0.1 give 1. Sides too large are
    // refused by the Image constructor.
    const int w = std::max(1, static_cast<int>(std::lround(picture.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture.height() * scale)));
    Image out(w, h);
    ContextHandle cr = contextFor(out);
    paintScaled(cr.get(), picture, 0, 0, w, h);
    return out;
}

Image contactSheet(const std::vector<SheetTile>& tiles, int columns, const std::string& title) {
    // Between 1 and the number of tiles: 5 columns for 3 tiles become 3, and no tiles still give
    // 1, which keeps the divisions below valid.
    columns = std::max(1, std::min<int>(columns, std::max<size_t>(tiles.size(), 1)));
    double tileW = 1, tileH = 1;
    for (const SheetTile& t : tiles) {
        tileW = std::max<double>(tileW, t.picture.width());
        tileH = std::max<double>(tileH, t.picture.height());
    }
    // The captions, wrapped to the tile's width, decide the height of every cell.
    std::vector<std::vector<std::string>> captions;
    size_t lines = 1;
    {
        // The sheet's height depends on the wrapped captions, so they are measured on a throwaway
        // picture before the sheet can be made. The font must be the one the captions are drawn
        // with, or lines would overrun the tile.
        Image measure(1, 1);
        ContextHandle m = contextFor(measure);
        selectFont(m.get(), kCaptionFontPx, false);
        for (const SheetTile& t : tiles) {
            captions.push_back(wrapLines(m.get(), t.caption, tileW - 4, kMaxCaptionLines));
            lines = std::max(lines, captions.back().size());
        }
    }
    // With three lines in the longest caption this is 22 + 2 * 17 = 56, for each row alike.
    const double captionH = kCaptionHeightPx + static_cast<double>(lines - 1) * kCaptionLineHeightPx;
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = std::max<int>(1, (static_cast<int>(tiles.size()) + columns - 1) / columns);
    const double cellH = tileH + captionH;
    // Gaps lie between columns, not outside them: 3 tiles of 200 give 32 + 600 + 28 = 660.
    const int width = static_cast<int>(2 * kSheetMarginPx + columns * tileW + (columns - 1) * kTileGapPx);
    const int height = static_cast<int>(2 * kSheetMarginPx + kTitleHeightPx + rows * cellH + (rows - 1) * kTileGapPx);
    Image sheet(width, height);
    ContextHandle cr = contextFor(sheet);
    fillArgb(cr.get(), 0xFF15171Au);
    cairo_set_source_rgb(cr.get(), 0.92, 0.92, 0.92);
    caption(cr.get(), tiles.empty() ? title + " (no marks)" : title, kSheetMarginPx, kSheetMarginPx + kTitleFontPx,
            width - 2 * kSheetMarginPx, kTitleFontPx, true);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Tiles fill row by row: index 4 in 3 columns lands in column 1 of row 1, counting from 0.
        const double x = kSheetMarginPx + static_cast<double>(i % columns) * (tileW + kTileGapPx);
        const double y = kSheetMarginPx + kTitleHeightPx + static_cast<double>(i / columns) * (cellH + kTileGapPx);
        const Image& p = tiles[i].picture;
        // A smaller picture is centred across its cell and aligned to the top. Outside the picture
        // the source is transparent, so painting the whole sheet leaves the rest untouched.
        cairo_set_source_surface(cr.get(), p.surface(), x + (tileW - p.width()) / 2, y);
        cairo_paint(cr.get());
        // Colour and font are set again for each tile, because the source is now the picture and
        // the title left its bold font behind.
        cairo_set_source_rgb(cr.get(), 0.85, 0.88, 0.92);
        selectFont(cr.get(), kCaptionFontPx, false);
        for (size_t l = 0; l < captions[i].size(); ++l) {
            // The first baseline is 17 below the tile area and the last stays 5 above the end of
            // the caption space.
            cairo_move_to(cr.get(), x + 2, y + tileH + kCaptionFontPx + 4 + static_cast<double>(l) * kCaptionLineHeightPx);
            cairo_show_text(cr.get(), captions[i][l].c_str());
        }
    }
    checkContext(cr.get(), "drawing the contact sheet");
    return sheet;
}

}  // namespace bench
