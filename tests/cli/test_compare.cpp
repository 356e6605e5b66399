// bench compare: counts of differing pixels inside and outside a gauge's text boxes, the diff
// picture, and the exit status a script can rely on (0 identical, 1 different, 2 not comparable).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/bench_command.h"
#include "support/test_folder.h"
#include "bench/render/image.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::bench;

using cli_test::contents;

// Serves both as the module to render and as a value for --gauge, which takes a module file as
// well as a name.
const std::string kRangeModule = std::string(GAUGES_DIR) + "/tovrel.so";

// The range gauge's one text, 32 x 9 face pixels at 9, 7: at scale 2 the picture pixels 18..81
// across and 14..31 down, in a picture of 98 x 44.
constexpr int kScale = 2, kBoxLeft = 18, kBoxTop = 14, kBoxRight = 81, kBoxBottom = 31;
// Both edges belong to the box: 81 - 18 + 1 = 64 across and 31 - 14 + 1 = 18 down, so 1152 of the
// 4312 pixels are inside and 3160 outside.
constexpr long kBoxPixels = 64 * 18, kPicturePixels = 98 * 44;

// GoogleTest builds a new fixture for each test, so every test renders its own base picture.
class Compare : public test_support::TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        base_ = root_ / "base.png";
        const Result drawn = bench({"render", kRangeModule, "--set", "65=1280", "--set", "73=0", "--set", "109=10000",
                                    "--set", "832=100", "--scale", std::to_string(kScale), "-o", base_.string()});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its base picture.
        ASSERT_EQ(drawn.status, 0) << drawn.err;
    }

    // The base picture with the given pixels turned to their opposite colour.
    fs::path changed(const std::string& name, const std::vector<std::pair<int, int>>& pixels) {
        // Works on a decoded copy written under another name; base_ itself stays as rendered.
        bench::Image image = bench::Image::readPng(base_);
        // The mask flips red, green and blue and leaves alpha alone. A channel c becomes 255 - c,
        // which never equals c (127 gives 128), so each listed pixel really differs. A pixel
        // listed twice would be flipped back.
        for (const auto& [x, y] : pixels) image.setArgb(x, y, image.argb(x, y) ^ 0x00FFFFFF);
        const fs::path file = root_ / name;
        image.writePng(file);
        return file;
    }

    fs::path base_;
};

// The outside pixels lie one step past the left, right and bottom edges, and the inside ones on
// the corners themselves, so a box off by one there shifts the 2 and 3 expected below.
TEST_F(Compare, CountsInsideAndOutsideTheGaugesTextBoxAtThePicturesScale) {
    // Two corners of the box, and three pixels just beside it.
    const fs::path other = changed("other.png", {{kBoxLeft, kBoxTop}, {kBoxRight, kBoxBottom},
                                                 {kBoxLeft - 1, kBoxTop}, {kBoxRight + 1, kBoxBottom}, {kBoxLeft, kBoxBottom + 1}});
    const fs::path diff = root_ / "diff.png";
    // Four ways to name one gauge: module file, gauge name, lower-case name, and module!gauge.
    // Each round passes the same --diff file.
    for (const std::string& gauge : {kRangeModule, std::string("Tovrel"), std::string("tovrel"), std::string("tovrel!Tovrel")}) {
        const Result r = bench({"compare", base_.string(), other.string(), "--gauge", gauge, "--diff", diff.string()});
        EXPECT_EQ(r.status, 1) << gauge << ": " << r.err;
        EXPECT_NE(r.out.find("5 of " + std::to_string(kPicturePixels) + " differ"), std::string::npos) << r.out;
        // No scale is passed: it has to follow from the picture's size against the 49 x 22 face,
        // 98 / 49 = 44 / 22 = 2.
        EXPECT_NE(r.out.find("inside the 1 text boxes of gauge Tovrel (scale 2): 2 of " + std::to_string(kBoxPixels)),
                  std::string::npos) << gauge << ":\n" << r.out;
        EXPECT_NE(r.out.find("outside them: 3 of " + std::to_string(kPicturePixels - kBoxPixels)), std::string::npos) << r.out;
    }
    const bench::Image d = bench::Image::readPng(diff);
    ASSERT_EQ(d.width(), 98);
    EXPECT_EQ(d.argb(kBoxLeft - 1, kBoxTop), 0xFFFF00FFu) << "a differing pixel is magenta";
    EXPECT_NE(d.argb(kBoxLeft + 1, kBoxTop), 0xFFFF00FFu) << "an unchanged one is not";

    // Without a gauge there are no text boxes: every pixel counts alike.
    const Result plain = bench({"compare", base_.string(), other.string()});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out.find("inside"), std::string::npos) << plain.out;
}

TEST_F(Compare, IdenticalPicturesExitZeroAndAChannelMustDifferByMoreThanTheThreshold) {
    const Result same = bench({"compare", base_.string(), base_.string(), "--gauge", kRangeModule});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("identical"), std::string::npos) << same.out;

    bench::Image image = bench::Image::readPng(base_);
    const uint32_t p = image.argb(40, 2);
    // Steps towards the side with room, so blue stays within 0 to 255 and no borrow or carry
    // reaches green: 200 becomes 190, 4 becomes 14. The difference is exactly 10 either way.
    image.setArgb(40, 2, (p & 0xFFFFFF00u) | ((p & 0xFF) >= 10 ? (p & 0xFF) - 10 : (p & 0xFF) + 10));  // blue off by 10
    const fs::path nudged = root_ / "nudged.png";
    image.writePng(nudged);
    EXPECT_EQ(bench({"compare", base_.string(), nudged.string()}).status, 1);
    // The limit is exclusive: 10 is more than 9 and counts as different, while with a threshold of
    // 10 it no longer does.
    EXPECT_EQ(bench({"compare", base_.string(), nudged.string(), "--threshold", "9"}).status, 1);
    EXPECT_EQ(bench({"compare", base_.string(), nudged.string(), "--threshold", "10"}).status, 0);
}

TEST_F(Compare, WhatCannotBeComparedExitsTwoNamingTheFileAndLeavesAnEarlierDiff) {
    const fs::path diff = root_ / "diff.png";
    // A marker rather than a picture: any write to the diff file during a refused compare would
    // change it. The temporary stream closes at the end of the statement, so the text is on disk
    // before bench runs.
    std::ofstream(diff) << "earlier";
    const fs::path notPng = root_ / "text.png";
    std::ofstream(notPng) << "not a picture";
    const fs::path smaller = root_ / "smaller.png";
    bench::Image(97, 44).writePng(smaller);
    const fs::path tall = root_ / "tall.png";
    // Twice the face's width but not twice its height (60 / 22 is no whole number). The case
    // passes this file on both sides, so the sizes agree and the gauge check is what refuses it.
    bench::Image(98, 60).writePng(tall);
    const fs::path missing = root_ / "missing.png";
    const fs::path cutShort = root_ / "cut.png";
    // 40 bytes keep the PNG signature and the header chunk (8 + 25 bytes) but no complete picture
    // data, so the file is told apart from one that is no PNG at all.
    std::ofstream(cutShort) << contents(base_).substr(0, 40);
    // Refused by its size before a byte of it is read.
    const fs::path huge = root_ / "huge.png";
    std::ofstream(huge) << contents(base_);
    // Extends a valid PNG with zero bytes to one byte over the limit, so its opening bytes give no
    // other ground for refusal.
    fs::resize_file(huge, 64 * 1024 * 1024 + 1);
    const std::string base = base_.string();
    // args is what follows the word compare; message is a part of the error output, not the whole
    // of it.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{base, missing.string()}, missing.string() + ": cannot be read: no such file"},
        {{notPng.string(), base}, notPng.string() + ": not a PNG picture"},
        {{base, SOURCE_DIR "/README.md"}, SOURCE_DIR "/README.md: not a PNG picture"},
        {{base, root_.string()}, root_.string() + ": cannot be read: a directory, not a file"},
        {{base, "/dev/zero"}, "/dev/zero: cannot be read: not a regular file (a device)"},
        {{huge.string(), base}, huge.string() + ": larger than the 64 MiB a PNG picture may be"},
        {{base, cutShort.string()}, cutShort.string() + ": a PNG that cannot be read, damaged or cut short"},
        {{base, smaller.string()}, "are not the same size (98 x 44, 97 x 44)"},
        {{tall.string(), tall.string(), "--gauge", kRangeModule}, "98 x 60 pixels, not the face of gauge Tovrel (49 x 22) at any scale"},
        {{base, base, "--gauge", "NoSuchGauge"}, "--gauge NoSuchGauge: no such module file, nor a module or gauge"},
        {{base, base, "--gauge", "tovrel!NoSuchGauge"}, "NoSuchGauge"},
        {{base}, "name two PNG files to compare (1 given)"},
        {{base, base, "--threshold", "255"}, "--threshold takes a channel difference from 0 to 254"},
        {{base, base, "--threshold"}, "option --threshold needs a value"},
        {{base, base, "--diff", (root_ / "no" / "such" / "folder.png").string()}, "folder.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"compare"};
        // The shared --diff goes in ahead of the case's own arguments. Put after them, it would
        // become the value of the case that ends in a bare --threshold, and that refusal would not
        // be reached. A case with its own --diff keeps just that one.
        if (std::find(c.args.begin(), c.args.end(), "--diff") == c.args.end()) args.insert(args.end(), {"--diff", diff.string()});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = bench(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected '" << c.message << "' in: " << r.err;
        // Checked after every case, so the message names the case that touched the file.
        EXPECT_EQ(contents(diff), "earlier") << c.message;
    }
}

}  // namespace
