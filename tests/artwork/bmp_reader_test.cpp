// The bench's BMP reader on small bitmaps made here, well-formed and broken.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>

#include "bench/render/bmp_reader.h"

namespace {

// A 3 x 2 picture: rows are 3 bytes wide, so each carries one byte of padding.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF8000, 0x00FF00};
// Stored row by row with the top row first, so pixel (x, y) is entry y * 3 + x. This is the order
// the reader must hand back whichever way the rows lie in the file.
const std::vector<uint8_t> kTopDownPixels = {1, 2, 0,  // row 0 (top)
                                             0, 0, 2}; // row 1

// The defaults describe a valid bottom-up file, and a test names just the fields it wants to
// differ. Width, height, bit count and compression go into the header as given, but the pixel data
// stays two rows of three bytes, so changing one of them makes the header disagree with the data.
struct Layout {
    bool fileHeader = true;
    bool topDown = false;
    int32_t width = 3;
    int32_t height = 2;
    uint32_t infoSize = 40;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t colours = 3;          // biClrUsed as written
    // With three colours the pixels start at 14 + 40 + 12 = 66. A shift of -8 gives 58, inside the
    // palette that fills bytes 54 to 65.
    int32_t pixelOffsetShift = 0;  // added to the correct bfOffBits
    std::size_t cutBytes = 0;      // dropped from the end
};

// Low byte first, as BMP fields are stored; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds the info header, palette and rows in `body` first, because the file header in front of
// them needs their sizes. For the defaults the result is 14 + 40 + 12 + 8 = 74 bytes.
std::vector<uint8_t> makeBmp(const Layout& l, std::vector<uint8_t> pixels = kTopDownPixels) {
    // A count of 0 stands for all 256 entries. Larger counts are stored in the header unchanged
    // but get at most four real entries, so 300 is a claim the data does not back.
    const uint32_t paletteEntries = l.colours == 0 ? 256 : std::min<uint32_t>(l.colours, 4);
    std::vector<uint8_t> body;
    put32(body, l.infoSize);
    put32(body, static_cast<uint32_t>(l.width));
    // A negative height is how a BMP says that its top row comes first.
    put32(body, static_cast<uint32_t>(l.topDown ? -l.height : l.height));
    put16(body, 1);
    put16(body, l.bitCount);
    put32(body, l.compression);
    put32(body, 0);
    put32(body, 2835);
    put32(body, 2835);
    put32(body, l.colours);
    put32(body, 0);
    // A size of 12 does not shorten the 40 bytes already written; only the size field changes.
    if (l.infoSize >= 40 && l.infoSize <= 1024) body.resize(l.infoSize, 0);  // larger ones are a lie
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        const uint32_t c = i < kPalette.size() ? kPalette[i] : 0x123456;
        body.push_back(c & 0xFF);
        body.push_back((c >> 8) & 0xFF);
        // Palette entries are stored blue, green, red and a reserved zero, the reverse of the
        // 0xRRGGBB constants.
        body.push_back((c >> 16) & 0xFF);
        body.push_back(0);
    }
    const uint32_t offset = 14 + static_cast<uint32_t>(body.size());
    for (int row = 0; row < 2; ++row) {
        // In a bottom-up file the first stored row is the bottom one, so row 0 takes y = 1.
        const int y = l.topDown ? row : 1 - row;
        for (int x = 0; x < 3; ++x) body.push_back(pixels[y * 3 + x]);
        // Rows are padded to a multiple of four bytes. The filler is not zero, so a reader that
        // took it for a pixel would get index 238, far beyond the small palette.
        body.push_back(0xEE);  // padding
    }
    std::vector<uint8_t> out;
    if (l.fileHeader) {
        out = {'B', 'M'};
        put32(out, 14 + static_cast<uint32_t>(body.size()));
        put32(out, 0);
        // Added in 64 bits with sign, so that a negative shift moves the offset back.
        put32(out, static_cast<uint32_t>(static_cast<int64_t>(offset) + l.pixelOffsetShift));
    }
    out.insert(out.end(), body.begin(), body.end());
    // Limiting the cut to the size keeps the unsigned subtraction from wrapping round.
    out.resize(out.size() - std::min(l.cutBytes, out.size()));
    return out;
}

// Checks the raw indices as well as colours looked up through the palette. The chosen pixels
// differ between the rows, so swapped rows show up.
void expectThePicture(const bench::IndexedBitmap& bmp) {
    EXPECT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.height, 2);
    EXPECT_EQ(bmp.palette, kPalette);
    EXPECT_EQ(bmp.pixels, kTopDownPixels);
    EXPECT_EQ(bmp.rgb(0, 0), 0xFF8000u);
    EXPECT_EQ(bmp.rgb(1, 0), 0x00FF00u);
    EXPECT_EQ(bmp.rgb(2, 1), 0x00FF00u);
}

TEST(BmpReader, ReadsFileAndResourceFormsInBothRowOrders) {
    // The resource form lacks the 14-byte file header and with it the pixel offset, so the reader
    // must work out where the pixels begin from the info header and palette.
    for (bool fileHeader : {true, false})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(fileHeader ? "file" : "resource") + (topDown ? ", top-down" : ", bottom-up"));
            expectThePicture(bench::parseBmp(makeBmp({.fileHeader = fileHeader, .topDown = topDown}), "t.bmp"));
        }
}

TEST(BmpReader, ZeroColoursUsedMeansAFullPalette) {
    const auto bmp = bench::parseBmp(makeBmp({.colours = 0}), "full.bmp");
    EXPECT_EQ(bmp.palette.size(), 256u);
    EXPECT_EQ(bmp.rgb(0, 0), 0xFF8000u);
}

TEST(BmpReader, PixelOutsideTheBitmapIsAnError) {
    const auto bmp = bench::parseBmp(makeBmp({}), "t.bmp");
    EXPECT_THROW(bmp.rgb(3, 0), std::out_of_range);
    EXPECT_THROW(bmp.rgb(0, -1), std::out_of_range);
}

struct BrokenCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* complaint;  // part of the message
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenBmp : public testing::TestWithParam<BrokenCase> {};

// Only std::runtime_error is caught here; an exception of another type fails the test as
// unexpected.
TEST_P(BrokenBmp, IsRejectedWithTheNameAndTheFault) {
    const BrokenCase& c = GetParam();
    try {
        bench::parseBmp(c.bytes, "art/broken.bmp");
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("art/broken.bmp"), std::string::npos) << message;
        EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
    }
}

// Entry 4 is the middle pixel of the lower row. Only the index changes, so the headers and sizes
// remain valid and the index check alone can reject the file.
std::vector<uint8_t> withPixel(uint8_t index) {
    auto pixels = kTopDownPixels;
    pixels[4] = index;
    return makeBmp({}, pixels);
}

// Cuts are worked out from the full size: 74 - 60 leaves exactly the 14-byte file header, and the
// 60-byte resource form less 40 leaves 20 bytes, half of an info header. The case names become
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BmpReader, BrokenBmp,
    testing::Values(
        BrokenCase{"Empty", {}, "truncated"},
        BrokenCase{"OnlyTheFileHeader", makeBmp({.cutBytes = makeBmp({}).size() - 14}), "truncated"},
        BrokenCase{"HalfAnInfoHeader", makeBmp({.fileHeader = false, .cutBytes = makeBmp({.fileHeader = false}).size() - 20}),
                   "truncated"},
        BrokenCase{"OldCoreHeader", makeBmp({.infoSize = 12}), "below 40"},
        BrokenCase{"InfoHeaderLargerThanTheFile", makeBmp({.infoSize = 0xFFFFFFF0u}),
                   "truncated"},
        BrokenCase{"TwentyFourBits", makeBmp({.bitCount = 24}), "24 bits per pixel"},
        BrokenCase{"FourBits", makeBmp({.bitCount = 4}), "4 bits per pixel"},
        BrokenCase{"RunLengthEncoded", makeBmp({.compression = 1}), "compressed"},
        BrokenCase{"PaletteTooLarge", makeBmp({.colours = 300}), "palette of 300"},
        BrokenCase{"ZeroWidth", makeBmp({.width = 0}), "bad size"},
        BrokenCase{"NegativeWidth", makeBmp({.width = -3}), "bad size"},
        BrokenCase{"HugeWidth", makeBmp({.width = INT32_MAX}), "bad size"},
        BrokenCase{"MostNegativeHeight", makeBmp({.height = INT32_MIN}), "bad size"},
        BrokenCase{"RowsCut", makeBmp({.cutBytes = 3}), "truncated"},
        BrokenCase{"PixelOffsetPastTheEnd", makeBmp({.pixelOffsetShift = 1000}), "truncated"},
        BrokenCase{"PixelOffsetInsideThePalette", makeBmp({.pixelOffsetShift = -8}), "inside the headers"},
        BrokenCase{"IndexBeyondThePalette", withPixel(7), "colour 7 of a palette of 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, MissingFileNamesThePath) {
    // The parent folder is missing too, so opening the file must fail.
    const auto path = std::filesystem::temp_directory_path() / "no-such-dir-for-bmp-reader" / "missing.bmp";
    try {
        bench::readBmp(path);
        FAIL() << "read a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

}  // namespace
