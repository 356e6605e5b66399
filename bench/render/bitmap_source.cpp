/*
 * Fetches palettised bitmaps by id, checks them and turns them on demand into cairo surfaces. The
 * base class keeps the bitmaps, colour surfaces and masks in three maps under one mutex; a request
 * looks in its own map first, then goes through bitmapLocked to the subclass's load. A failure
 * throws and stores nothing, so the next request tries again. What is handed out still belongs to
 * the source and lasts until that id is forgotten or the source is destroyed. The functions near
 * the end choose the kind of source from the module and the platform.
 */
#include "bench/render/bitmap_source.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

constexpr int32_t kMaxBitmapId = 0xFFFF;  // resource ids are 16-bit

// Keeps ids within four hex digits, so that 0xFFFF is accepted while -1 and 0x10000 are refused
// before a file name or a resource lookup is made from them.
void checkId(int32_t id, const std::string& where) {
    if (id < 0 || id > kMaxBitmapId)
        throw std::runtime_error(where + ": there is no bitmap " + std::to_string(id) + " (ids are 0 to 0xFFFF)");
}

// An indexed bitmap as premultiplied ARGB; with `transparent`, pure black becomes clear.
BitmapSurface makeColourSurface(const IndexedBitmap& bitmap, bool transparent) {
    BitmapSurface made;
    made.width = bitmap.width;
    made.height = bitmap.height;
    made.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    // Cairo reports a failed creation through the surface's status and not by a null pointer; the
    // error surface is destroyed like any other.
    if (cairo_surface_status(made.surface) != CAIRO_STATUS_SUCCESS) {
        const std::string status = cairo_status_to_string(cairo_surface_status(made.surface));
        cairo_surface_destroy(made.surface);
        throw std::runtime_error("cannot hold a bitmap: " + status);
    }
    unsigned char* data = cairo_image_surface_get_data(made.surface);
    const int stride = cairo_image_surface_get_stride(made.surface);
    // The box starts inside out, so the first pixel that shows sets all four sides. If none does,
    // right stays -1 and the shown box keeps its 0 x 0 default.
    int left = bitmap.width, top = bitmap.height, right = -1, bottom = -1;
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const uint8_t* pixels = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t rgb = bitmap.palette[pixels[x]] & 0x00FFFFFFu;
            const bool clear = transparent && rgb == 0;
            // Alpha is either 0 or 255, so premultiplying changes no colour: 0x102030 becomes
            // 0xFF102030. Black that is meant to show becomes 0xFF000000, which stays distinct
            // from a clear 0.
            row[x] = clear ? 0u : 0xFF000000u | rgb;
            if (clear) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The pixels were written straight into memory, so cairo has to be told before it draws from
    // the surface.
    cairo_surface_mark_dirty(made.surface);
    if (right >= 0) {
        made.shownX = left;
        made.shownY = top;
        // Both edges are inclusive, hence the + 1: columns 3 to 5 are 3 wide.
        made.shownWidth = right - left + 1;
        made.shownHeight = bottom - top + 1;
    }
    // Pixel (x, y) goes to index (y + 1) * (width + 2) + x + 1. In a bitmap 4 wide, the first
    // pixel lands at 7, after a clear row of 6 and one clear pixel.
    const int framedWidth = bitmap.width + 2;
    made.framed.assign(static_cast<size_t>(framedWidth) * static_cast<size_t>(bitmap.height + 2), 0u);
    for (int y = 0; y < bitmap.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::copy(row, row + bitmap.width, made.framed.begin() + static_cast<std::ptrdiff_t>(y + 1) * framedWidth + 1);
    }
    // Tiles are counted from the corner of the shown box, not from the bitmap's origin: columns 5
    // to 20 give tiles starting at 5 and 13. With nothing shown, the loops do not run.
    for (int tileY = made.shownY; tileY < made.shownY + made.shownHeight; tileY += kShownTilePx) {
        for (int tileX = made.shownX; tileX < made.shownX + made.shownWidth; tileX += kShownTilePx) {
            const int endX = std::min(tileX + kShownTilePx, bitmap.width), endY = std::min(tileY + kShownTilePx, bitmap.height);
            // Inside out again, so a tile with only clear pixels leaves pieceRight at -1 and adds
            // no piece.
            int pieceLeft = endX, pieceTop = endY, pieceRight = -1, pieceBottom = -1;
            for (int y = tileY; y < endY; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = tileX; x < endX; ++x) {
                    if (row[x] == 0) continue;
                    pieceLeft = std::min(pieceLeft, x);
                    pieceRight = std::max(pieceRight, x);
                    pieceTop = std::min(pieceTop, y);
                    pieceBottom = std::max(pieceBottom, y);
                }
            }
            if (pieceRight >= 0)
                made.shownPieces.push_back({pieceLeft, pieceTop, pieceRight - pieceLeft + 1, pieceBottom - pieceTop + 1});
        }
    }
    return made;
}

// A mask as alpha: fully on wherever the bitmap is not pure black.
cairo_surface_t* makeMaskSurface(const IndexedBitmap& bitmap) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, bitmap.width, bitmap.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        const std::string status = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        throw std::runtime_error("cannot hold a mask: " + status);
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows of an A8 surface are padded for alignment, so the stride can exceed the width; stepping
    // by the width would skew the mask.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.height; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        const uint8_t* pixels = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x) row[x] = (bitmap.palette[pixels[x]] & 0x00FFFFFFu) == 0 ? 0 : 255;
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

std::string bitmapIdText(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// The mutex cannot be moved, so the new source has its own and locks only the other's. Clearing
// the other's maps ensures that its destructor cannot destroy surfaces that now belong here.
BitmapSource::BitmapSource(BitmapSource&& other) noexcept {
    std::lock_guard lock(other.mutex_);
    cache_ = std::move(other.cache_);
    colours_ = std::move(other.colours_);
    masks_ = std::move(other.masks_);
    other.cache_.clear();
    other.colours_.clear();
    other.masks_.clear();
}

BitmapSource::~BitmapSource() {
    for (auto& [key, made] : colours_) cairo_surface_destroy(made.surface);
    for (auto& [id, mask] : masks_) cairo_surface_destroy(mask);
}

// Drops the bitmap and everything made from it, in both colour variants. References and surface
// pointers obtained earlier for this id must not be used afterwards.
void BitmapSource::forget(int32_t id) const {
    std::lock_guard lock(mutex_);
    cache_.erase(id);
    for (bool transparent : {false, true}) {
        auto made = colours_.find({id, transparent});
        if (made == colours_.end()) continue;
        cairo_surface_destroy(made->second.surface);
        colours_.erase(made);
    }
    auto mask = masks_.find(id);
    if (mask != masks_.end()) {
        cairo_surface_destroy(mask->second);
        masks_.erase(mask);
    }
}

const IndexedBitmap& BitmapSource::bitmap(int32_t id) const {
    std::lock_guard lock(mutex_);
    return bitmapLocked(id);
}

// The two variants of an id are separate entries. The returned reference survives later additions,
// because std::map does not move its elements.
const BitmapSurface& BitmapSource::colourSurface(int32_t id, bool transparent) const {
    std::lock_guard lock(mutex_);
    auto found = colours_.find({id, transparent});
    if (found != colours_.end()) return found->second;
    return colours_.emplace(std::make_pair(id, transparent), makeColourSurface(bitmapLocked(id), transparent)).first->second;
}

// The caller borrows the surface and must not destroy it without taking a reference of its own.
cairo_surface_t* BitmapSource::maskSurface(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto found = masks_.find(id);
    if (found != masks_.end()) return found->second;
    return masks_.emplace(id, makeMaskSurface(bitmapLocked(id))).first->second;
}

// The caller must hold mutex_. The surface makers index pixels and palette unchecked, relying on
// the tests made here before a bitmap enters the cache.
const IndexedBitmap& BitmapSource::bitmapLocked(int32_t id) const {
    auto found = cache_.find(id);
    if (found != cache_.end()) return found->second;
    IndexedBitmap loaded = load(id);
    // The sides are tested first, so a negative one is never cast to a huge size_t.
    if (loaded.width < 1 || loaded.height < 1 ||
        loaded.pixels.size() != static_cast<size_t>(loaded.width) * static_cast<size_t>(loaded.height))
        throw std::runtime_error(describe() + ": bitmap " + bitmapIdText(id) + " has " + std::to_string(loaded.pixels.size()) +
                                 " pixels for " + std::to_string(loaded.width) + " x " + std::to_string(loaded.height));
    for (uint8_t index : loaded.pixels) {
        if (index >= loaded.palette.size())
            throw std::runtime_error(describe() + ": bitmap " + bitmapIdText(id) + " uses colour " + std::to_string(index) +
                                     " of a palette of " + std::to_string(loaded.palette.size()));
    }
    return cache_.emplace(id, std::move(loaded)).first->second;
}

FolderBitmapSource::FolderBitmapSource(std::filesystem::path folder, std::filesystem::path moduleFile)
    : folder_(std::move(folder)), moduleFile_(std::move(moduleFile)) {}

std::filesystem::path FolderBitmapSource::folderBeside(const std::filesystem::path& moduleFile) {
    return moduleFile.parent_path() / (moduleFile.stem().string() + ".bitmaps");
}

std::filesystem::path FolderBitmapSource::fileFor(int32_t id) const {
    checkId(id, folder_.string());
    char name[16];
    std::snprintf(name, sizeof name, "%04X.bmp", static_cast<unsigned>(id));
    return folder_ / name;
}

std::string FolderBitmapSource::describe() const { return folder_.string(); }

IndexedBitmap FolderBitmapSource::load(int32_t id) const {
    const std::filesystem::path file = fileFor(id);
    std::error_code error;
    // Without a module file, a missing folder is reported as a missing bitmap file instead. The
    // error_code overloads return false on a file system error, so that too ends in one of these
    // messages.
    if (!moduleFile_.empty() && !std::filesystem::is_directory(folder_, error))
        throw std::runtime_error(missingBitmapFolderText(moduleFile_));
    if (!std::filesystem::is_regular_file(file, error))
        throw std::runtime_error(file.string() + ": no such bitmap file (bitmap " + bitmapIdText(id) + ")");
    return readBmp(file);
}

// read_ keeps a reference to the module, so the module must outlive this source; the path is a
// copy.
ResourceBitmapSource::ResourceBitmapSource(const ModuleFile& module)
    : path_(module.path()), read_([&module](int32_t id) { return module.bitmapResource(id); }) {}

ResourceBitmapSource::ResourceBitmapSource(const Module& module)
    : path_(module.path()), read_([&module](int32_t id) { return module.bitmapResource(id); }) {}

std::string ResourceBitmapSource::describe() const { return path_.string() + " (resources)"; }

IndexedBitmap ResourceBitmapSource::load(int32_t id) const {
    checkId(id, describe());
    const std::vector<uint8_t> bytes = read_(id);
    // An empty result stands for a resource that is not there.
    if (bytes.empty())
        throw std::runtime_error(describe() + ": no bitmap resource " + bitmapIdText(id));
    return parseBmp(bytes, describe() + " bitmap " + bitmapIdText(id));
}

void MemoryBitmapSource::add(int32_t id, IndexedBitmap bitmap) {
    // Adding an id again replaces its bitmap, so whatever was made from the previous one has to
    // go, or later requests would still get the old picture.
    bitmaps_[id] = std::move(bitmap);
    forget(id);
}

IndexedBitmap MemoryBitmapSource::load(int32_t id) const {
    auto found = bitmaps_.find(id);
    if (found == bitmaps_.end()) throw std::runtime_error("no bitmap " + bitmapIdText(id) + " among the bitmaps in memory");
    return found->second;
}

std::unique_ptr<BitmapSource> bitmapSourceFor(const ModuleFile& module) {
    const std::filesystem::path folder = FolderBitmapSource::folderBeside(module.path());
#if defined(_WIN32)
    std::error_code error;
    // On Windows the folder is optional and wins when present. It was just found, so no module
    // file is passed for the missing-folder message.
    if (std::filesystem::is_directory(folder, error)) return std::make_unique<FolderBitmapSource>(folder);
    return std::make_unique<ResourceBitmapSource>(module);
#else
    return std::make_unique<FolderBitmapSource>(folder, module.path());
#endif
}

std::unique_ptr<BitmapSource> bitmapSourceFor(const Module& module) {
    // Here the module's kind decides, not the platform the bench runs on.
    if (module.kind() == ModuleKind::SharedObject)
        return std::make_unique<FolderBitmapSource>(FolderBitmapSource::folderBeside(module.path()), module.path());
    return std::make_unique<ResourceBitmapSource>(module);
}

void checkFaceBitmaps(const Module& module) {
    const std::unique_ptr<BitmapSource> bitmaps = bitmapSourceFor(module);
    // A negative id means that the gauge declares no face bitmap. The loaded bitmaps are discarded
    // with the local source; only the exception for the first one that fails matters.
    for (const GaugeInfo& gauge : module.gauges())
        if (gauge.rootBitmapId >= 0) bitmaps->bitmap(gauge.rootBitmapId);
}

}  // namespace bench
