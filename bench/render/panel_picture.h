// Pictures of a whole panel and of a flight: the gauges of a panel composed at their places and
// sizes, a contact sheet of captioned pictures, and pictures scaled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/render/image.h"
#include "bench/render/renderer.h"

namespace bench {

// One gauge on the panel: its last frame, where its bitmaps are, and its box on the panel.
struct PanelItem {
    const Frame* frame = nullptr;
    const BitmapSource* bitmaps = nullptr;
    int x = 0, y = 0;                 // top-left corner on the panel
    int widthPx = 0, heightPx = 0;    // its size on the panel
    int faceWidthPx = 0, faceHeightPx = 0;  // its own face
};

constexpr uint32_t kPanelBackgroundArgb = 0xFF26292Eu;

// A panel window's area: its title strip above it, its background bitmap stretched over it.
struct PanelWindowPicture {
    int x = 0, y = 0, widthPx = 0, heightPx = 0;
    int titleHeightPx = 0;            // the strip above y; 0 for none
    std::string title;
    bool hiddenAtStart = false;       // marked in the title strip and by a dashed outline
    const Image* background = nullptr;
};

// Another maker's gauge: a labelled box where it stands.
struct PanelPlaceholderPicture {
    int x = 0, y = 0, widthPx = 0, heightPx = 0;
    std::string label;                // "Some_Radio!Stack"
};

struct PanelBackdrop {
    std::vector<PanelWindowPicture> windows;
    std::vector<PanelPlaceholderPicture> placeholders;
};

// The 8-bit or true-colour bitmap as an opaque picture.
Image imageFromRgb(int widthPx, int heightPx, const std::vector<uint32_t>& rgbPixels);

// Each gauge drawn at its size on the panel (texts drawn anew at that size, bitmaps filtered),
// over the panel's background colour.
// Gauges are drawn with smooth scaling. The backdrop (windows, titles, backgrounds, placeholders)
// goes under the gauges.
Image renderPanel(int widthPx, int heightPx, const std::vector<PanelItem>& items,
                  uint32_t backgroundArgb = kPanelBackgroundArgb);
Image renderPanel(int widthPx, int heightPx, const std::vector<PanelItem>& items, const PanelBackdrop& backdrop,
                  uint32_t backgroundArgb = kPanelBackgroundArgb);

// The panel drawn at another size (smaller for a panel larger than a picture may be, larger for a
// close look): a picture of the given size, everything on it (backdrop, titles, gauges) drawn at
// `scale` (0 < scale <= kMaxScale) of its place and size on the panel.
Image renderPanelScaled(int pictureWidthPx, int pictureHeightPx, double scale, const std::vector<PanelItem>& items,
                        const PanelBackdrop& backdrop, uint32_t backgroundArgb = kPanelBackgroundArgb);

// Paints `picture` into the box x, y, w, h of the context, scaled to fit it exactly.
void paintScaled(cairo_t* context, const Image& picture, double x, double y, double widthPx, double heightPx);

// A copy of the picture at `scale` (0 < scale <= kMaxScale), filtered.
Image scaled(const Image& picture, double scale);

struct SheetTile {
    Image picture;
    std::string caption;              // drawn under the picture, wrapped onto more lines when long
};

// The tiles in rows of `columns`, each captioned, on a dark sheet with a title line at the top.
Image contactSheet(const std::vector<SheetTile>& tiles, int columns, const std::string& title);

}  // namespace bench
