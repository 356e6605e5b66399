// bench run --video: the flight's panel pictures as a VP9 or H.264 video, read back with ffprobe
// and ffmpeg: its frame count, rate and size, and its first frame against the run's first picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/render/image.h"
#include "bench/render/panel_picture.h"
#include "cli/bench_command.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::bench;

// What a command prints on its standard output; the test fails when it does not end well.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return text;
    }
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return text;
}

// ffprobe's "key=value" lines of the video's stream.
std::map<std::string, std::string> probe(const fs::path& video) {
    std::map<std::string, std::string> fields;
    std::istringstream in(output(std::string(FFPROBE_PROGRAM) + " -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                 video.string() + "'"));
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

// The first frame decoded as RGB bytes, row after row of `widthPx` pixels.
std::string firstFrame(const fs::path& video) {
    return output(std::string(FFMPEG_PROGRAM) + " -v error -i '" + video.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// How far a frame is from a picture, in a channel's steps (0 to 255): on average, and in the
// 8 x 8 block where it is farthest (a colour or a part out of place shows there). The picture
// lies at the top left of the frame, whose sides are padded to even numbers.
struct Difference {
    double mean = 0.0;
    double worstBlock = 0.0;
};
constexpr int kBlockPx = 8;

Difference difference(const bench::Image& picture, const std::string& rgb, int frameWidthPx) {
    const auto at = [&](int x, int y) {
        const uint32_t argb = picture.argb(x, y);
        const size_t i = (static_cast<size_t>(y) * frameWidthPx + x) * 3;
        int sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += std::abs(static_cast<int>((argb >> (16 - 8 * c)) & 0xFF) - static_cast<unsigned char>(rgb.at(i + c)));
        return sum / 3.0;
    };
    Difference d;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) d.mean += at(x, y);
    d.mean /= static_cast<double>(picture.width()) * picture.height();
    for (int by = 0; by + kBlockPx <= picture.height(); by += kBlockPx)
        for (int bx = 0; bx + kBlockPx <= picture.width(); bx += kBlockPx) {
            double block = 0.0;
            for (int y = by; y < by + kBlockPx; ++y)
                for (int x = bx; x < bx + kBlockPx; ++x) block += at(x, y);
            d.worstBlock = std::max(d.worstBlock, block / (kBlockPx * kBlockPx));
        }
    return d;
}

// What the encoders' settings lose on the panel's pictures, with room to spare. Measured on this
// flight: on average 1.3 (VP9) and 1.9 (H.264 at half size), in the worst block 27 and 20; red and
// blue swapped, the worst block is 170 and 79; the lit panel at the end, 121 and 88.
constexpr double kCodecLossMean = 4.0;
constexpr double kCodecLossBlock = 45.0;

int even(int sidePx) { return sidePx + sidePx % 2; }

class RunVideo : public test_support::TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        // Two seconds; the panel lights come on after the first, so that the first frame and the
        // last picture differ.
        scenario_ = root_ / "short.json";
        std::ofstream(scenario_) << R"({"duration": 2, "frameEvery": 10,
  "aircraft": {"lat": 47.5, "lon": -122.5, "altitudeFt": 3000, "headingDeg": 90, "groundSpeedKt": 150},
  "radios": {"nav1": {"ident": "SEA", "courseDeg": 90}},
  "timeline": [{"at": 1, "action": "panelLights", "on": true}]})";
    }

    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), {"run", scenario_.string()});
        args.insert(args.end(), {"--gauges", GAUGES_DIR, "--jobs", "3"});
        return bench(args);
    }

    fs::path scenario_;
};

TEST_F(RunVideo, TheVideoHoldsThePanelsPicturesAtItsRate) {
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string codec;
        double scale;
        size_t frames;  // 2 s at the rate, and the first picture
        std::string rate;
    };
    const Case cases[] = {
        {"flight.webm", {}, "vp9", 1.0, 37, "18/1"},
        {"flight.mp4", {"--video-fps", "10", "--video-scale", "0.5"}, "h264", 0.5, 21, "10/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path out = root_ / ("out_" + c.codec), video = root_ / c.file;
        std::vector<std::string> args = {"--out", out.string(), "--video", video.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  video          " + video.string() + " (" + std::to_string(c.frames) + " frames, "), std::string::npos)
            << r.out;

        // The run's pictures at the video's scale.
        const auto atScale = [&c](const fs::path& png) {
            bench::Image read = bench::Image::readPng(png);
            if (c.scale == 1.0) return read;
            return bench::scaled(read, c.scale);
        };
        const bench::Image picture = atScale(out / "frames" / "frame_0001.png");
        const auto fields = probe(video);
        EXPECT_EQ(fields.at("codec_name"), c.codec);
        EXPECT_EQ(fields.at("nb_read_frames"), std::to_string(c.frames));
        EXPECT_EQ(fields.at("r_frame_rate"), c.rate);
        const int widthPx = even(picture.width());
        EXPECT_EQ(fields.at("width"), std::to_string(widthPx));
        EXPECT_EQ(fields.at("height"), std::to_string(even(picture.height())));

        const std::string frame = firstFrame(video);
        ASSERT_EQ(frame.size(), static_cast<size_t>(widthPx) * even(picture.height()) * 3);
        const Difference first = difference(picture, frame, widthPx);
        EXPECT_LT(first.mean, kCodecLossMean);
        EXPECT_LT(first.worstBlock, kCodecLossBlock);
        // The check tells pictures apart: the last one, lit, is far from the first frame.
        const Difference last = difference(atScale(out / "panel.png"), frame, widthPx);
        EXPECT_GT(last.mean, kCodecLossMean * 2);
        EXPECT_GT(last.worstBlock, kCodecLossBlock * 1.5);
    }
}

TEST_F(RunVideo, RefusalsLeaveNoFile) {
    const fs::path video = root_ / "v.webm";
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--video", (root_ / "v.avi").string()},
             {"--video", video.string(), "--no-images"},
             {"--video", video.string(), "--video-fps", "0"},
             {"--video", video.string(), "--video-fps", "61"},
             {"--video", video.string(), "--video-scale", "3"},
             {"--gif-fps", "51"},
             {"--gif-scale", "0"},
             {"--video", (root_ / "missing" / "v.webm").string()},
         }) {
        std::vector<std::string> args = {"--out", (root_ / "out").string()};
        args.insert(args.end(), options.begin(), options.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << options.back() << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(root_ / "out")) << "refused before the output folder is made";

    // ffmpeg that fails: its own words in the message, and neither the video nor its part is left.
    ::setenv("BENCH_FFMPEG", "/bin/false", 1);
    const Result r = run({"--out", (root_ / "out").string(), "--video", video.string()});
    ::unsetenv("BENCH_FFMPEG");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(video.string() + ": ffmpeg failed (exit status 1)"), std::string::npos) << r.err;
    for (const fs::directory_entry& e : fs::directory_iterator(root_))
        EXPECT_EQ(e.path().filename().string().find("v.webm"), std::string::npos) << e.path();
}

TEST_F(RunVideo, TheAnimationTakesItsRateAndScale) {
    const fs::path out = root_ / "out";
    const Result r = run({"--out", out.string(), "--frame-every", "0.5", "--gif-fps", "2", "--gif-scale", "0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    const bench::Image first = bench::Image::readPng(out / "frames" / "frame_0001.png");
    const std::string gif = cli_test::contents(out / "animation.gif");
    ASSERT_GT(gif.size(), 30u);
    // The logical screen (bytes 6 to 9) and the first frame's delay in hundredths (the graphic
    // control extension 21 F9 04, delay at bytes 4 and 5 of it).
    const auto word = [&](size_t at) { return static_cast<unsigned char>(gif[at]) | static_cast<unsigned char>(gif[at + 1]) << 8; };
    EXPECT_EQ(word(6), std::lround(first.width() * 0.25));
    EXPECT_EQ(word(8), std::lround(first.height() * 0.25));
    const size_t control = gif.find("\x21\xF9\x04");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(word(control + 4), 50);
}

}  // namespace
