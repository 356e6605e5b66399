// The converter run as the build runs it, on small pictures that show its rules.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "artwork_support.h"

namespace artwork {
namespace {

namespace fs = std::filesystem;

// Runs the converter script through the shell on small SVG files and checks its exit status, its
// error text and the bitmap it writes. Each test works in its own temporary folder, made before it
// and removed after it, where the output and the captured error text are kept. The bitmaps are
// read back with the bench's own reader, so the colour checks cover the converter and that reader
// together.
class Converter : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("svg2bmp-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exit status of the converter, with its error output in `messages`.
    int convert(const fs::path& svg, const fs::path& bmp, const std::string& size, std::string& messages,
                const std::string& umask = "") const {
        const fs::path errors = dir / "stderr.txt";
        // The umask is set inside the shell that std::system starts, so the test process keeps its
        // own. Single quotes let paths contain spaces, but a path must not contain a single quote
        // itself.
        const std::string command = (umask.empty() ? "" : "umask " + umask + "; ") + "'" + std::string(PYTHON3) + "' '" + SVG2BMP + "' --rsvg '" + RSVG_CONVERT +
                                    "' --size " + size + " '" + svg.string() + "' '" + bmp.string() + "' 2>'" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        messages = text.str();
        // WEXITSTATUS has a meaning only after a normal exit; a run ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Converter, BadSvgFailsNamingTheFileAndLeavesNoBitmap) {
    const fs::path svg = dir / "broken_picture.svg";
    // The markup stops inside a tag, so it is not well-formed XML. The temporary stream closes at
    // the end of the statement, which puts the text on disk before the converter runs.
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\"";
    const fs::path bmp = dir / "1000.bmp";
    std::ofstream(bmp) << "an older picture";  // a stale output must not survive a failed run
    std::string messages;
    EXPECT_NE(convert(svg, bmp, "4x4", messages), 0);
    EXPECT_NE(messages.find("broken_picture.svg"), std::string::npos) << messages;
    EXPECT_FALSE(fs::exists(bmp));
}

TEST_F(Converter, KeepsFrequentColoursExactAndTurnsTransparencyBlack) {
    const fs::path svg = fs::path(FIXTURES_DIR) / "gradient_with_key_colours.svg";
    const fs::path bmpFile = dir / "out.bmp";
    std::string messages;
    ASSERT_EQ(convert(svg, bmpFile, "64x32", messages), 0) << messages;
    const auto bmp = bench::readBmp(bmpFile);
    ASSERT_EQ(bmp.width, 64);
    ASSERT_EQ(bmp.height, 32);
    // An 8-bit index can reach no more than 256 colours.
    EXPECT_LE(bmp.palette.size(), 256u);
    EXPECT_EQ(bmp.rgb(5, 20), kAmber) << "key colour kept exactly";
    EXPECT_EQ(bmp.rgb(60, 30), kPureBlack) << "left transparent: pure black";
    const uint32_t half = bmp.rgb(30, 20);  // 50 % white over black
    EXPECT_NEAR(red(half), 128, 2);
    EXPECT_NEAR(green(half), 128, 2);
    // The ramp has more colours than fit; each pixel still lands near its own colour.
    const double t = (40 + 0.5) / 64.0;
    // Both factors are taken at the pixel's centre: column 40 of 64 gives t = 0.633, and row 3 of
    // 16 gives alpha = 0.219.
    const double alpha = (3 + 0.5) / 16.0;
    const uint32_t ramp = bmp.rgb(40, 3);
    // The ramp colour is dimmed by the green laid over it. Red is (32 + 0.633 * 192) * 0.781,
    // about 120; blue comes to about 97, and green to about 164 with the overlay's own 56 added.
    // The tolerance of 8 leaves room for the reduction to a palette.
    EXPECT_NEAR(red(ramp), (0x20 + t * (0xE0 - 0x20)) * (1 - alpha), 8);
    EXPECT_NEAR(blue(ramp), (0x40 + t * (0xA0 - 0x40)) * (1 - alpha), 8);
    EXPECT_NEAR(green(ramp), (0x30 + t * (0xC0 - 0x30)) * (1 - alpha) + 255 * alpha, 8);
}

TEST_F(Converter, ABitmapGetsTheModeTheUmaskGivesNewFiles) {
    const fs::path svg = fs::path(FIXTURES_DIR) / "gradient_with_key_colours.svg";
    // New files start from mode 0666 less the umask bits: 022 gives 0644, 002 gives 0664 and 077
    // gives 0600.
    const struct {
        const char* umask;
        fs::perms expected;
    } cases[] = {
        {"022", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {"002", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                    fs::perms::others_read},
        {"077", fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& c : cases) {
        // A separate file for each mask, so that no run can inherit the mode of a bitmap written
        // before it.
        const fs::path bmp = dir / (std::string("umask") + c.umask + ".bmp");
        std::string messages;
        ASSERT_EQ(convert(svg, bmp, "64x32", messages, c.umask), 0) << messages;
        EXPECT_EQ(fs::status(bmp).permissions(), c.expected) << "umask " << c.umask;
    }
}

}  // namespace
}  // namespace artwork
