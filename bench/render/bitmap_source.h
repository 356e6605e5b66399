// Where the renderer finds a gauge's bitmaps by resource id: the build's `<module>.bitmaps/`
// folder beside a Linux module, a module's own bitmaps (its resources on Windows), or bitmaps held in memory.
// Each bitmap is read once and kept, and so is each drawing surface made from it: every thread
// that draws shares them, read only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/host/module_file.h"
#include "bench/host/panel.h"
#include "bench/render/bmp_reader.h"

namespace bench {

// A box of a bitmap's pixels.
struct BitmapBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// Bitmaps are cut into square tiles of this side for the pieces that show.
constexpr int kShownTilePx = 8;

// A bitmap as a premultiplied ARGB drawing surface, and where its pixels that show are.
struct BitmapSurface {
    cairo_surface_t* surface = nullptr;  // owned by the source
    int width = 0, height = 0;
    // The smallest box holding every pixel that is not clear; empty (0 x 0) when all are clear.
    int shownX = 0, shownY = 0, shownWidth = 0, shownHeight = 0;
    // The same pixels more closely: in each tile of kShownTilePx x kShownTilePx that has any, the
    // smallest box holding them, row of tiles by row. A turned needle or a compass card is mostly
    // clear; drawing only what these boxes reach costs a fraction of its whole box.
    std::vector<BitmapBox> shownPieces;
    // The same premultiplied pixels with a clear pixel all round, (width + 2) x (height + 2): a
    // bilinear sample near an edge reads its four pixels without asking which lie outside.
    std::vector<uint32_t> framed;
};

class BitmapSource {
public:
    BitmapSource() = default;
    BitmapSource(BitmapSource&& other) noexcept;  // takes over what the other has made
    BitmapSource& operator=(BitmapSource&&) = delete;
    virtual ~BitmapSource();
    // The bitmap with this id; throws std::runtime_error naming the id and where it was looked for.
    const IndexedBitmap& bitmap(int32_t id) const;
    // The bitmap as colours; with `transparent`, pure black is clear. Made once; throws as bitmap().
    const BitmapSurface& colourSurface(int32_t id, bool transparent) const;
    // The bitmap as a mask: fully on wherever it is not pure black. Made once.
    cairo_surface_t* maskSurface(int32_t id) const;
    // Where bitmaps come from, for messages.
    virtual std::string describe() const = 0;

protected:
    virtual IndexedBitmap load(int32_t id) const = 0;
    void forget(int32_t id) const;

private:
    const IndexedBitmap& bitmapLocked(int32_t id) const;

    mutable std::recursive_mutex mutex_;
    mutable std::map<int32_t, IndexedBitmap> cache_;
    mutable std::map<std::pair<int32_t, bool>, BitmapSurface> colours_;
    mutable std::map<int32_t, cairo_surface_t*> masks_;
};

// `<folder>/<HEX>.bmp`, four upper-case hex digits (1010.bmp).
class FolderBitmapSource : public BitmapSource {
public:
    // `moduleFile`, when given, is the module whose bitmaps these are, named when the folder is
    // not there.
    explicit FolderBitmapSource(std::filesystem::path folder, std::filesystem::path moduleFile = {});
    // The folder the build lays out beside a module file: gauges/orvane_ehsi.so ->
    // gauges/orvane_ehsi.bitmaps/.
    static std::filesystem::path folderBeside(const std::filesystem::path& moduleFile);
    std::filesystem::path fileFor(int32_t id) const;
    std::string describe() const override;

protected:
    IndexedBitmap load(int32_t id) const override;

private:
    std::filesystem::path folder_;
    std::filesystem::path moduleFile_;
};

// The module's bitmaps as the module gives them: a .gau's BITMAP resources (read by the Windows
// resource functions, in the gauge host process under Wine on Linux), the build's folder beside
// a .so.
class ResourceBitmapSource : public BitmapSource {
public:
    explicit ResourceBitmapSource(const ModuleFile& module);
    explicit ResourceBitmapSource(const Module& module);
    std::string describe() const override;

protected:
    IndexedBitmap load(int32_t id) const override;

private:
    std::filesystem::path path_;
    std::function<std::vector<uint8_t>(int32_t)> read_;
};

// Bitmaps put in by hand: small pictures for tests and tools.
class MemoryBitmapSource : public BitmapSource {
public:
    void add(int32_t id, IndexedBitmap bitmap);
    std::string describe() const override { return "bitmaps in memory"; }

protected:
    IndexedBitmap load(int32_t id) const override;

private:
    std::map<int32_t, IndexedBitmap> bitmaps_;
};

// A .so's bitmaps are the folder beside it, always (a .so has no resources of its own); a .gau's
// the folder beside it when it exists, its resources otherwise.
std::unique_ptr<BitmapSource> bitmapSourceFor(const ModuleFile& module);
// A .gau's own resources, always (the build lays a folder beside it too, which is not what the
// simulator reads); a .so's folder beside it, as above.
std::unique_ptr<BitmapSource> bitmapSourceFor(const Module& module);

// Throws what is missing, where it was looked for and what to do when a gauge of the module
// declares a face bitmap that cannot be had (a .so copied without its <module>.bitmaps/ folder):
// for commands to refuse before they begin, rather than at their first picture.
void checkFaceBitmaps(const Module& module);

// "0x1010".
std::string bitmapIdText(int32_t id);

}  // namespace bench
