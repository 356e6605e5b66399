// Where the bitmaps come from: the build's folder beside a module, found from the module's path,
// read once and kept; the module's own bitmaps through ModuleFile; files missing or broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bench/host/panel_host.h"
#include "bench/render/bitmap_source.h"
#include "support/gauge_bench.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(renderFolderBitmapSource, NamesFilesByFourUpperCaseHexDigitsBesideTheModule) {
    // The folder name replaces the module's extension and keeps its directory, so a bare file name
    // gives a relative folder.
    EXPECT_EQ(bench::FolderBitmapSource::folderBeside("/x/gauges/orvane_ehsi.so"), fs::path("/x/gauges/orvane_ehsi.bitmaps"));
    EXPECT_EQ(bench::FolderBitmapSource::folderBeside("tovrel.gau"), fs::path("tovrel.bitmaps"));
    const bench::FolderBitmapSource source("/b");
    EXPECT_EQ(source.fileFor(0x1010), fs::path("/b/1010.bmp"));
    // 0xAB has only two hex digits and is padded to 00AB, while 0x1010 above already fills all
    // four places.
    EXPECT_EQ(source.fileFor(0xAB), fs::path("/b/00AB.bmp"));
    // Four hex digits can name 0 to 0xFFFF; -1 and 0x10000 are the nearest ids on either side of
    // that range.
    EXPECT_THROW(source.fileFor(-1), std::runtime_error);
    EXPECT_THROW(source.fileFor(0x10000), std::runtime_error);
}

TEST(renderFolderBitmapSource, ReadsTheBuiltArtworkOfTheRealModule) {
    bench::PanelHost host;
    bench::ModuleFile& module = host.load(testing_support::modulePath("orvane_ehsi"));
    const std::unique_ptr<bench::BitmapSource> source = bench::bitmapSourceFor(module);
    EXPECT_NE(source->describe().find("orvane_ehsi.bitmaps"), std::string::npos) << source->describe();
    const bench::IndexedBitmap& card = source->bitmap(0x1010);
    EXPECT_EQ(card.width, 256);
    EXPECT_EQ(card.height, 256);
    // Compares addresses, not contents: a second read into another object would fail here even
    // with equal pixels.
    EXPECT_EQ(&source->bitmap(0x1010), &card) << "a bitmap is read once and kept";
}

TEST(renderResourceBitmapSource, GivesTheModulesOwnBitmapsAndNamesTheModuleForOneItLacks) {
    bench::PanelHost host;
    bench::ModuleFile& module = host.load(testing_support::modulePath("tovrel"));
    const bench::ResourceBitmapSource resources(module);
    const bench::FolderBitmapSource folder(bench::FolderBitmapSource::folderBeside(module.path()));
    const bench::IndexedBitmap& frame = resources.bitmap(0x2200);
    EXPECT_EQ(frame.width, 49);
    EXPECT_EQ(frame.height, 22);
    // Colour indices and palette are compared separately, so a picture that looks the same but
    // numbers its colours differently still fails.
    EXPECT_EQ(frame.pixels, folder.bitmap(0x2200).pixels);
    EXPECT_EQ(frame.palette, folder.bitmap(0x2200).palette);
    try {
        resources.bitmap(0x2201);
        // Reached only when the lookup returns normally; without it, a lookup that threw nothing
        // would pass unnoticed.
        FAIL() << "tovrel has no bitmap 0x2201";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("0x2201"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("tovrel"), std::string::npos) << e.what();
    }
}

class renderBitmapFolder : public test_support::TestFolder {
protected:
    // Each call builds its own source, so no bitmap kept by an earlier call can answer. Only
    // runtime_error becomes text; an exception of another kind escapes and fails the test.
    std::string messageFor(int32_t id) {
        const bench::FolderBitmapSource source(root_);
        try {
            source.bitmap(id);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Holds no file name, so a load that wrongly succeeds fails the caller's search and shows
        // this text.
        return "(no error)";
    }
};

TEST_F(renderBitmapFolder, MissingAndBrokenFilesAreNamed) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. It begins with BM, the signature of a real bitmap, so checking those two letters
    // alone would not reject it.
    std::ofstream(root_ / "1234.bmp") << "BM this is not a bitmap";
    const std::string missing = messageFor(0x1000);
    EXPECT_NE(missing.find((root_ / "1000.bmp").string()), std::string::npos) << missing;
    const std::string broken = messageFor(0x1234);
    EXPECT_NE(broken.find("1234.bmp"), std::string::npos) << broken;
}

}  // namespace
