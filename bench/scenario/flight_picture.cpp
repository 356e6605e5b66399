/*
 * Copies a flight's layout into boxes and a backdrop once, in the constructor, and from then on
 * draws gauge frames over them without going back to the flight. snapshot() takes the frames of
 * one moment, and the draw methods pair them with the boxes by index. Both lists follow the order
 * of flight.gauges(), so a moment belongs to the flight, or at least the gauge order, that the
 * picture was built from.
 */
#include "bench/scenario/flight_picture.h"

#include <algorithm>
#include <cmath>

namespace bench {

using namespace bench::scenario;

FlightPicture::FlightPicture(const Flight& flight, const std::function<const BitmapSource*(const PanelGauge&)>& bitmapsOf)
    : panelWidthPx_(std::max(1, flight.panelWidthPx())), panelHeightPx_(std::max(1, flight.panelHeightPx())) {
    // The frame stays null here; the draw methods set it on their own copies, so one picture can
    // serve many moments.
    for (const PanelGauge& g : flight.gauges())
        boxes_.push_back(PanelItem{.frame = nullptr, .bitmaps = bitmapsOf(g), .x = g.panelX, .y = g.panelY,
                                   .widthPx = g.widthPx, .heightPx = g.heightPx,
                                   .faceWidthPx = g.faceWidthPx, .faceHeightPx = g.faceHeightPx});
    for (const PanelWindowArea& w : flight.windows()) {
        const Image* background = nullptr;
        if (w.background) {
            // Each image has its own heap allocation because the backdrop keeps a bare pointer to
            // it: backgrounds_ may grow and move its elements, but the images stay where they are.
            backgrounds_.push_back(std::make_unique<Image>(imageFromRgb(w.background->width, w.background->height, w.background->pixels)));
            background = backgrounds_.back().get();
        }
        backdrop_.windows.push_back(PanelWindowPicture{.x = w.panelX, .y = w.panelY, .widthPx = w.widthPx, .heightPx = w.heightPx,
                                                       .titleHeightPx = w.titleHeightPx, .title = w.title,
                                                       .hiddenAtStart = w.hiddenAtStart, .background = background});
    }
    for (const PlaceholderGauge& p : flight.placeholders())
        backdrop_.placeholders.push_back(
            PanelPlaceholderPicture{.x = p.panelX, .y = p.panelY, .widthPx = p.widthPx, .heightPx = p.heightPx, .label = p.name});
}

FlightPicture::Moment FlightPicture::snapshot(const Flight& flight) {
    Moment moment;
    moment.reserve(flight.gauges().size());
    for (const PanelGauge& g : flight.gauges()) moment.push_back(g.instance->lastFrame());
    return moment;
}

Image FlightPicture::draw(const Moment& moment, int pictureWidthPx, int pictureHeightPx, double scale) const {
    std::vector<PanelItem> items = boxes_;
    // The frame pointers reach into `moment` and are used only within this call. With fewer frames
    // than gauges the rest keep a null frame; surplus frames are ignored.
    for (size_t i = 0; i < items.size() && i < moment.size(); ++i) items[i].frame = &moment[i];
    return renderPanelScaled(pictureWidthPx, pictureHeightPx, scale, items, backdrop_);
}

FlightPicture::Box FlightPicture::windowBox(size_t window) const {
    const PanelWindowPicture& w = backdrop_.windows.at(window);
    // The title strip lies above w.y, so a window at y 22, 400 high, with a 22 pixel strip gives a
    // box at y 0, 422 high.
    return Box{.x = w.x, .y = w.y - w.titleHeightPx, .widthPx = std::max(1, w.widthPx), .heightPx = std::max(1, w.heightPx + w.titleHeightPx)};
}

Image FlightPicture::drawWindow(const Moment& moment, size_t window, double scale) const {
    const Box box = windowBox(window);
    // The right and bottom edges are exclusive, so an item that starts where the next window
    // begins is not drawn in this one. Only the top-left corner decides: an item reaching over the
    // edge is still passed on at full size.
    const auto inside = [&box](int x, int y) { return x >= box.x && y >= box.y && x < box.x + box.widthPx && y < box.y + box.heightPx; };
    std::vector<PanelItem> items;
    for (size_t i = 0; i < boxes_.size() && i < moment.size(); ++i) {
        if (!inside(boxes_[i].x, boxes_[i].y)) continue;
        PanelItem item = boxes_[i];
        item.frame = &moment[i];
        item.x -= box.x;
        item.y -= box.y;
        items.push_back(item);
    }
    PanelBackdrop backdrop;
    PanelWindowPicture w = backdrop_.windows.at(window);
    // After the shift the window's own area starts at x 0 and y titleHeightPx, which leaves its
    // strip at the top of the picture.
    w.x -= box.x;
    w.y -= box.y;
    backdrop.windows.push_back(w);
    for (PanelPlaceholderPicture p : backdrop_.placeholders) {
        if (!inside(p.x, p.y)) continue;
        p.x -= box.x;
        p.y -= box.y;
        backdrop.placeholders.push_back(p);
    }
    // A small scale can round a side to nothing (300 pixels at 0.001 gives 0), hence the minimum
    // of one pixel.
    const int pw = std::max(1, static_cast<int>(std::lround(box.widthPx * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(box.heightPx * scale)));
    return renderPanelScaled(pw, ph, scale, items, backdrop);
}

Image FlightPicture::draw(const Moment& moment, double scale) const {
    const int w = std::max(1, static_cast<int>(std::lround(panelWidthPx_ * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(panelHeightPx_ * scale)));
    return draw(moment, w, h, scale);
}

}  // namespace bench
