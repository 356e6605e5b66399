// Every bitmap that a manifest lists is built, at its size, as the 8-bit BMP that the
// modules' resources and the bench expect.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "artwork_support.h"

namespace artwork {
namespace {

// Reads four bytes, lowest first; at + 3 must lie inside b. The top byte is widened before the
// shift, because a byte of 128 or more shifted by 24 would not fit the int it is promoted to.
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// Ids must be unique because bitmap() takes the first entry that matches, which would hide the
// second from the tests that look pictures up by id.
TEST(ArtworkManifest, ListsEachIdOnceWithAnExistingSource) {
    const auto& entries = allEntries();
    ASSERT_FALSE(entries.empty());
    std::set<uint32_t> seen;
    for (const auto& entry : entries) {
        EXPECT_TRUE(seen.insert(entry.id).second) << hexId(entry.id) << " listed twice";
        EXPECT_GT(entry.width, 0);
        EXPECT_GT(entry.height, 0);
    }
    for (const ModuleArtwork& m : moduleArtwork()) {
        // Sources are resolved against the folder of their own manifest, hence the walk module by
        // module.
        const auto dir = m.manifest.parent_path();
        for (const auto& entry : m.entries)
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / entry.source)) << m.manifest << ": " << entry.source;
    }
}

TEST(ArtworkManifest, EveryBitmapIsAnEightBitBmpOfItsSize) {
    for (const auto& entry : allEntries()) {
        SCOPED_TRACE(hexId(entry.id) + " " + entry.bitmapFile.string());
        std::ifstream in(entry.bitmapFile, std::ios::binary);
        ASSERT_TRUE(in) << "not built";
        const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // 14 bytes of file header and 40 of info header; the header reads below go up to byte 49
        // and rely on this.
        ASSERT_GE(b.size(), 54u);
        const uint32_t colours = le32(b, 46);
        // BMP rows are padded to a multiple of four bytes: a width of 21 gives 24.
        const uint32_t rowBytes = (entry.width + 3) & ~3u;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), b.size()) << "bfSize";
        EXPECT_EQ(le32(b, 10), 14 + 40 + 4 * colours) << "pixels right after the palette";
        EXPECT_EQ(le32(b, 14), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(static_cast<int32_t>(le32(b, 18)), entry.width);
        // Compared as signed: a top-down BMP stores a negative height and fails here.
        EXPECT_EQ(static_cast<int32_t>(le32(b, 22)), entry.height) << "bottom-up rows";
        EXPECT_EQ(le16(b, 26), 1u) << "planes";
        EXPECT_EQ(le16(b, 28), 8u) << "bits per pixel";
        EXPECT_EQ(le32(b, 30), 0u) << "BI_RGB";
        // A BMP may leave this count at 0 to mean a full palette of 256; here it must be written
        // out, since the offset and size checks are computed from it.
        EXPECT_GE(colours, 1u);
        EXPECT_LE(colours, 256u);
        EXPECT_EQ(b.size(), 14 + 40 + 4 * colours + rowBytes * entry.height);

        const auto& bmp = bitmap(entry.id);
        EXPECT_EQ(bmp.width, entry.width);
        EXPECT_EQ(bmp.height, entry.height);
        // Each palette colour is distinct and used: the palette is the picture's own colours.
        std::set<uint32_t> distinct(bmp.palette.begin(), bmp.palette.end());
        EXPECT_EQ(distinct.size(), bmp.palette.size());
        // Equal counts mean that no palette entry goes unused: with 16 colours, 16 different
        // indices must occur among the pixels.
        std::set<uint8_t> used(bmp.pixels.begin(), bmp.pixels.end());
        EXPECT_EQ(used.size(), bmp.palette.size());
    }
}

// Bitmap resources inside a module start at the BITMAPINFOHEADER: the same bytes without the
// file header must read as the same picture.
TEST(ArtworkManifest, ResourceFormReadsAsTheFile) {
    const auto& entry = allEntries().front();
    std::ifstream in(entry.bitmapFile, std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(file.size(), 14u);
    // Drops the 14-byte file header; the assertion above keeps begin() + 14 inside the data.
    const std::vector<uint8_t> resource(file.begin() + 14, file.end());
    const auto fromFile = bench::parseBmp(file, "file");
    const auto fromResource = bench::parseBmp(resource, "resource");
    EXPECT_EQ(fromResource.width, fromFile.width);
    EXPECT_EQ(fromResource.height, fromFile.height);
    EXPECT_EQ(fromResource.palette, fromFile.palette);
    EXPECT_EQ(fromResource.pixels, fromFile.pixels);
}

}  // namespace
}  // namespace artwork
