#include "bench/render/bitmap_source.h"

#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

constexpr int32_t kMaxBitmapId = 0xFFFF;  // resource ids are 16-bit

void checkId(int32_t id, const std::string& where) {
    if (id < 0 || id > kMaxBitmapId)
        throw std::runtime_error(where + ": there is no bitmap " + std::to_string(id) + " (ids are 0 to 0xFFFF)");
}

}  // namespace

std::string bitmapIdText(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

const IndexedBitmap& BitmapSource::bitmap(int32_t id) const {
    auto found = cache_.find(id);
    if (found != cache_.end()) return found->second;
    IndexedBitmap loaded = load(id);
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

FolderBitmapSource::FolderBitmapSource(std::filesystem::path folder) : folder_(std::move(folder)) {}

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
    if (!std::filesystem::is_regular_file(file, error))
        throw std::runtime_error(file.string() + ": no such bitmap file (bitmap " + bitmapIdText(id) + ")");
    return readBmp(file);
}

std::string ResourceBitmapSource::describe() const { return module_.path().string() + " (resources)"; }

IndexedBitmap ResourceBitmapSource::load(int32_t id) const {
    checkId(id, describe());
    const std::vector<uint8_t> bytes = module_.bitmapResource(id);
    if (bytes.empty())
        throw std::runtime_error(describe() + ": no bitmap resource " + bitmapIdText(id));
    return parseBmp(bytes, describe() + " bitmap " + bitmapIdText(id));
}

void MemoryBitmapSource::add(int32_t id, IndexedBitmap bitmap) {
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
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return std::make_unique<FolderBitmapSource>(folder);
    return std::make_unique<ResourceBitmapSource>(module);
}

}  // namespace bench
