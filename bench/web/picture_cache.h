// The live bench's pictures: drawn from copies of the gauges' frames, outside the flight's lock,
// and kept for the next requests of the same moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace bench::web {

// Pictures of the present moment kept for the next request of the same gauge and scale.
constexpr size_t kMaxCachedPictures = 16;

// PNG bytes by gauge label ("" for the panel) and scale, each of the pass version it shows.
class PictureCache {
public:
    // The picture kept for this gauge, scale and version; null when there is none.
    std::shared_ptr<const std::string> find(const std::string& label, double scale, uint64_t version) const;
    // Keeps a picture of `version`: only pictures of this moment are worth keeping, and of those a
    // few, so that a client asking for ever other scales of a paused flight does not fill the memory.
    void keep(const std::string& label, double scale, uint64_t version, std::shared_ptr<const std::string> png);
    size_t size() const { return pictures_.size(); }

private:
    using Key = std::pair<std::string, int>;  // gauge, scale in hundredths
    static Key keyOf(const std::string& label, double scale);
    struct Entry {
        uint64_t version = 0;
        std::shared_ptr<const std::string> png;
    };
    std::map<Key, Entry> pictures_;
};

}  // namespace bench::web
