#include "bench/web/picture_cache.h"

#include <algorithm>
#include <cmath>

#include "bench/render/panel_picture.h"
#include "bench/render/png_encoder.h"
#include "bench/web/live_bench.h"
#include "bench/web/module_watcher.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

PictureCache::Key PictureCache::keyOf(const std::string& label, double scale) {
    return {label, static_cast<int>(std::lround(scale * 100.0))};
}

std::shared_ptr<const std::string> PictureCache::find(const std::string& label, double scale, uint64_t version) const {
    const auto cached = pictures_.find(keyOf(label, scale));
    return cached != pictures_.end() && cached->second.version == version ? cached->second.png : nullptr;
}

void PictureCache::keep(const std::string& label, double scale, uint64_t version, std::shared_ptr<const std::string> png) {
    std::erase_if(pictures_, [version](const auto& entry) { return entry.second.version != version; });
    if (pictures_.size() >= kMaxCachedPictures) pictures_.clear();
    pictures_[keyOf(label, scale)] = Entry{.version = version, .png = std::move(png)};
}

size_t LiveBench::cachedPictures() {
    std::lock_guard renderLock(renderMutex_);
    return pictures_.size();
}

std::shared_ptr<const std::string> LiveBench::picturePng(const std::string& label, double scale) {
    if (!(scale >= kMinPictureScale && scale <= kMaxPictureScale))
        throw ApiError(400, "scale", "scale must lie between 0.25 and 4");
    std::lock_guard renderLock(renderMutex_);
    struct Item {
        Frame frame;
        const BitmapSource* bitmaps;
        PanelGauge where;
    };
    std::vector<Item> items;
    std::shared_ptr<ModuleGeneration> generation;
    uint64_t version = 0;
    int widthPx = 0, heightPx = 0;
    {
        std::lock_guard lock(mutex_);
        version = passVersion_;
        if (auto cached = pictures_.find(label, scale, version)) return cached;
        generation = generation_;
        bool found = label.empty();
        for (const PanelGauge& g : flight_->gauges()) {
            if (!label.empty() && g.label != label) continue;
            found = true;
            items.push_back(Item{.frame = g.instance->lastFrame(),
                                 .bitmaps = generation->bitmaps.at(g.instance->module().path().string()).get(),
                                 .where = g});
        }
        if (!found) throw ApiError(404, "gauge", "the panel has no gauge '" + label + "' (" + gaugeLabels() + ")");
        widthPx = flight_->panelWidthPx();
        heightPx = flight_->panelHeightPx();
    }
    const bool alone = !label.empty();
    if (alone && !items.empty()) {
        widthPx = items.front().where.widthPx;
        heightPx = items.front().where.heightPx;
    }
    // A picture larger than the panel's largest comes smaller than asked (the page stretches it).
    const double askedScale = scale;
    scale = std::min(scale, static_cast<double>(kMaxPanelSidePx) / std::max({widthPx, heightPx, 1}));
    std::vector<PanelItem> panelItems;
    for (const Item& i : items) {
        const PanelGauge& g = i.where;
        panelItems.push_back(PanelItem{.frame = &i.frame, .bitmaps = i.bitmaps,
                                       .x = static_cast<int>(std::lround((alone ? 0 : g.panelX) * scale)),
                                       .y = static_cast<int>(std::lround((alone ? 0 : g.panelY) * scale)),
                                       .widthPx = static_cast<int>(std::lround(g.widthPx * scale)),
                                       .heightPx = static_cast<int>(std::lround(g.heightPx * scale)),
                                       .faceWidthPx = g.faceWidthPx, .faceHeightPx = g.faceHeightPx});
    }
    const int w = std::max(1, static_cast<int>(std::lround(widthPx * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(heightPx * scale)));
        auto png = std::make_shared<const std::string>(encodePng(renderPanel(w, h, panelItems), PngPacking::Fast));
    pictures_.keep(label, askedScale, version, png);
    return png;
}

}  // namespace bench::web
