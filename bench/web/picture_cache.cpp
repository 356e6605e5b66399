/*
 * Answers requests for a picture of the flight's present moment with PNG bytes, drawn anew or
 * taken from the cache. picturePng holds renderMutex_ from lookup to keep, and mutex_ only while
 * it reads the flight's state and copies what the drawing needs, so the flight isn't held up by a
 * slow picture. renderMutex_ guards the cache and the drawn count, and is taken before mutex_;
 * taking them in the other order elsewhere could deadlock. The pass version ties it together: it
 * decides whether a cached picture still holds and forms the tag sent with it.
 */
#include "bench/web/picture_cache.h"

#include <algorithm>
#include <cmath>

#include "bench/render/panel_picture.h"
#include "bench/render/png_encoder.h"
#include "bench/scenario/json_fields.h"
#include "bench/web/live_bench.h"
#include "bench/web/module_watcher.h"

namespace bench::web {

using namespace bench::scenario;

// Scales that round to the same hundredth share one entry: 1.001 and 1.004 both give 100.
PictureCache::Key PictureCache::keyOf(const std::string& label, double scale) {
    return {label, static_cast<int>(std::lround(scale * 100.0))};
}

std::shared_ptr<const std::string> PictureCache::find(const std::string& label, double scale, uint64_t version) const {
    const auto cached = pictures_.find(keyOf(label, scale));
    return cached != pictures_.end() && cached->second.version == version ? cached->second.png : nullptr;
}

void PictureCache::keep(const std::string& label, double scale, uint64_t version, std::shared_ptr<const std::string> png) {
    // Other versions go first, so the limit below counts only pictures of this one. The map keeps
    // no order of age, so a full one is emptied: the 17th picture of a moment is then kept alone.
    std::erase_if(pictures_, [version](const auto& entry) { return entry.second.version != version; });
    if (pictures_.size() >= kMaxCachedPictures) pictures_.clear();
    pictures_[keyOf(label, scale)] = Entry{.version = version, .png = std::move(png)};
}

size_t LiveBench::cachedPictures() {
    std::lock_guard renderLock(renderMutex_);
    return pictures_.size();
}

uint64_t LiveBench::picturesDrawn() {
    std::lock_guard renderLock(renderMutex_);
    return picturesDrawn_;
}

// Takes no lock itself; picturePng calls it with mutex_ held. The same message at 3 s and 8 s
// makes one entry with count 2, first 3, last 8.
void LiveBench::noteFailure(const std::string& message) {
    const double atS = flight_ ? flight_->timeSeconds() : 0.0;
    for (Failure& f : failures_) {
        if (f.message != message) continue;
        ++f.count;
        f.lastAtS = atS;
        return;
    }
    if (failures_.size() >= kMaxEventReports) failures_.erase(failures_.begin());
    failures_.push_back(Failure{.message = message, .count = 1, .firstAtS = atS, .lastAtS = atS});
}

// The quotes belong to the tag, as HTTP's ETag requires.
std::string LiveBench::tagOf(uint64_t version) const { return "\"" + bootTag_ + "-" + std::to_string(version) + "\""; }

std::string LiveBench::pictureTag() const {
    std::lock_guard lock(mutex_);
    return tagOf(passVersion_);
}

LiveBench::Picture LiveBench::picturePng(const std::string& label, double scale, std::optional<size_t> window) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(scale >= kMinPictureScale && scale <= kMaxPictureScale))
        throw ApiError(400, "scale", "scale must lie between " + numberText(kMinPictureScale) + " and " +
                                         numberText(kMaxPictureScale));
    std::lock_guard renderLock(renderMutex_);
    FlightPicture::Moment moment;
    std::shared_ptr<const PanelPicture> panel;
    uint64_t version = 0;
    size_t alone = 0;  // the gauge drawn alone, when one is asked for
    PanelGauge where;  // its place, copied: the flight may be made anew meanwhile
    const BitmapSource* aloneBitmaps = nullptr;
    const std::string key = window ? "window:" + std::to_string(*window) : label;
    std::string tag;
    {
        // Version, tag and snapshot are read under one lock, so the tag can't name another moment
        // than the one drawn.
        std::lock_guard lock(mutex_);
        version = passVersion_;
        tag = tagOf(version);
        if (auto cached = pictures_.find(key, scale, version)) return {cached, tag};
        if (!label.empty()) {
            const auto& gauges = flight_->gauges();
            alone = std::find_if(gauges.begin(), gauges.end(), [&](const PanelGauge& g) { return g.label == label; }) - gauges.begin();
            if (alone == gauges.size())
                throw ApiError(404, "gauge", "the panel has no gauge '" + label + "' (" + gaugeLabels() + ")");
            where = gauges[alone];
            aloneBitmaps = panelPicture_->generation->bitmaps.at(where.instance->module().path().string()).get();
        }
        // Sharing ownership keeps this panel picture alive if panelPicture_ is replaced during the
        // drawing.
        panel = panelPicture_;
        if (window && *window >= panel->picture.windows())
            throw ApiError(404, "window", "the panel has no window " + std::to_string(*window) + " (it has " +
                                              std::to_string(panel->picture.windows()) + ", counted from 0)");
        moment = FlightPicture::snapshot(*flight_);
    }
    const FlightPicture& picture = panel->picture;
    // A picture larger than the panel's largest comes smaller than asked (the page stretches it).
    const auto fitted = [scale](int widthPx, int heightPx) {
        // Were the limit 4000, a 3000 by 1000 box at scale 2 would get 1.33. The 1 prevents
        // division by zero.
        return std::min(scale, static_cast<double>(kMaxPanelSidePx) / std::max({widthPx, heightPx, 1}));
    };
    std::optional<Image> drawn;
    try {
        if (window) {
            const FlightPicture::Box box = picture.windowBox(*window);
            drawn.emplace(picture.drawWindow(moment, *window, fitted(box.widthPx, box.heightPx)));
        } else if (label.empty()) {
            drawn.emplace(picture.draw(moment, fitted(picture.panelWidthPx(), picture.panelHeightPx())));
        } else {
            const PanelGauge& g = where;
            const double s = fitted(g.widthPx, g.heightPx);
            const std::vector<PanelItem> items = {PanelItem{
                .frame = &moment.at(alone), .bitmaps = aloneBitmaps,
                .x = 0, .y = 0, .widthPx = static_cast<int>(std::lround(g.widthPx * s)),
                .heightPx = static_cast<int>(std::lround(g.heightPx * s)), .faceWidthPx = g.faceWidthPx, .faceHeightPx = g.faceHeightPx}};
            // A tiny gauge's side can round to 0, so the image gets at least 1 pixel each way.
            drawn.emplace(renderPanel(std::max(1, items[0].widthPx), std::max(1, items[0].heightPx), items));
        }
    } catch (const std::exception& e) {
        // Said once on the page, however often the page asks again, and counted.
        std::lock_guard lock(mutex_);
        const std::string message = "the picture cannot be drawn: " + userPaths(e.what());
        noteFailure(message);
        throw ApiError(500, "", message);
    }
    auto png = std::make_shared<const std::string>(encodePng(*drawn, PngPacking::Fast));
    ++picturesDrawn_;
    // Filed under the scale asked for, not the fitted one, so that the same request finds it
    // again.
    pictures_.keep(key, scale, version, png);
    return {png, tag};
}

}  // namespace bench::web
