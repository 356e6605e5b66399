// A video written frame by frame by the ffmpeg program: the frames go to it raw through a socket,
// and it encodes them as VP9 in WebM or H.264 in MP4, whichever the file's extension asks for.
// The file appears, complete, only when finish() succeeds; until then ffmpeg writes a temporary
// file beside it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/render/image.h"

namespace bench {

enum class VideoCodec { Vp9, H264 };

// .webm VP9, .mp4 H.264 (in any case of the letters); nothing for another extension.
std::optional<VideoCodec> videoCodecFor(const std::filesystem::path& file);

// The ffmpeg program: BENCH_FFMPEG when set, else `ffmpeg` on the PATH. Throws RenderError saying
// how to install it when there is none.
std::filesystem::path ffmpegProgram();

class VideoWriter {
public:
    // Throws RenderError for a file of another extension or a folder, or a rate outside 1 to 60
    // frames a second. The file's folder must be there when the first frame comes.
    VideoWriter(std::filesystem::path file, int framesPerSecond);
    ~VideoWriter();  // without finish(): ffmpeg stopped, no file left
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The first frame's size is the video's (ffmpeg pads an odd side by one pixel); a frame of
    // another size is refused. Throws RenderError with ffmpeg's own words when it has failed.
    void add(const Image& frame);
    // Ends the stream, waits for ffmpeg and puts the file in place; throws RenderError when
    // ffmpeg failed or no frame was added.
    void finish();
    size_t frames() const { return frames_; }
    const std::filesystem::path& file() const { return file_; }

    static constexpr int kMaxFramesPerSecond = 60;

private:
    void start(int widthPx, int heightPx);
    // Waits for ffmpeg; its exit status is 0 or the message names what it said.
    std::optional<std::string> waitForEncoder();
    void stop();

    std::filesystem::path file_;
    std::filesystem::path temporary_;
    VideoCodec codec_;
    int framesPerSecond_;
    int widthPx_ = 0, heightPx_ = 0;
    int socket_ = -1;  // our end: ffmpeg's standard input
    int log_ = -1;     // ffmpeg's standard error, kept for the message when it fails
    pid_t encoder_ = -1;
    size_t frames_ = 0;
    bool finished_ = false;
    std::string failure_;  // why ffmpeg stopped, said again to every frame after it
};

}  // namespace bench
