// The picture of a flight's panel as bench run draws it and the live bench shows it: the windows
// with their title strips and backgrounds, the hidden-at-start marks and the placeholders of other
// makers' gauges, under the gauges drawn from a moment's frames.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "bench/render/panel_picture.h"
#include "bench/scenario/flight.h"

namespace bench {

class FlightPicture {
public:
    // The flight's layout, and where each gauge's bitmaps come from (kept by the caller for as
    // long as this object).
    FlightPicture(const scenario::Flight& flight,
                  const std::function<const BitmapSource*(const scenario::PanelGauge&)>& bitmapsOf);

    // Each gauge's frame, in the panel's order.
    using Moment = std::vector<Frame>;
    static Moment snapshot(const scenario::Flight& flight);

    // The whole panel at `scale` of its size (0 < scale <= kMaxScale) on a picture of the given size.
    Image draw(const Moment& moment, int pictureWidthPx, int pictureHeightPx, double scale) const;
    // The same on a picture the panel's size times `scale`.
    Image draw(const Moment& moment, double scale) const;

    // One window of the panel alone, its title strip included, at `scale` of its size; the
    // gauges and placeholders that stand in it. Throws std::out_of_range for no such window.
    Image drawWindow(const Moment& moment, size_t window, double scale) const;
    struct Box {
        int x = 0, y = 0, widthPx = 0, heightPx = 0;
    };
    // A window's area on the panel with its title strip.
    Box windowBox(size_t window) const;
    size_t windows() const { return backdrop_.windows.size(); }

    int panelWidthPx() const { return panelWidthPx_; }
    int panelHeightPx() const { return panelHeightPx_; }

private:
    std::vector<PanelItem> boxes_;  // each gauge's place on the panel and its bitmaps
    std::vector<std::unique_ptr<Image>> backgrounds_;
    PanelBackdrop backdrop_;
    int panelWidthPx_ = 1, panelHeightPx_ = 1;
};

}  // namespace bench
