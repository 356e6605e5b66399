/*
 * Feeds raw frames to an ffmpeg child process and puts its output in place only once it has exited
 * cleanly. The constructor checks the name and the rate; the first add() starts ffmpeg, since only
 * then is the frame size known, and every add() writes its pixels to the socket that is ffmpeg's
 * standard input. finish() closes that socket, which ends the input, waits for the child and
 * renames the temporary file. socket_, log_ and encoder_ are -1 when nothing is open or running,
 * which is how stop() knows what is left to release.
 */
#include "bench/render/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn() so that ffmpeg runs
// in the bench's own environment.
extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr size_t kBytesPerPixel = 4;      // cairo's ARGB32, in memory B, G, R, then a byte ffmpeg leaves alone
constexpr size_t kMaxLogBytes = 4096;     // of ffmpeg's own words, the end is kept for a message
constexpr size_t kMaxLogLines = 4;

// The cast matters: std::tolower() is undefined for a negative value, which a plain char above 127
// can be.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// access() grants X_OK for a folder that may be entered, so folders are ruled out separately.
bool executable(const fs::path& file) { return ::access(file.c_str(), X_OK) == 0 && !fs::is_directory(file); }

// The encoder's settings: picture quality held constant, at a speed that keeps up with the
// drawing (VP9's "good" deadline encodes a panel's pictures four times slower than its "realtime"
// one, for a file a sixth smaller). Both ask for 4:2:0 chroma, which every player shows.
std::vector<std::string> codecArguments(VideoCodec codec) {
    // -f names the container because the temporary file's name ends in .partial-<pid>, from which
    // ffmpeg could not tell it. A bit rate of 0 makes -crf the only rule for VP9's quality.
    if (codec == VideoCodec::Vp9)
        return {"-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "5", "-row-mt", "1",
                "-f", "webm"};
    return {"-c:v", "libx264", "-preset", "fast", "-crf", "20", "-movflags", "+faststart", "-f", "mp4"};
}

}  // namespace

// Only the last extension counts: "run.MP4" is H.264, "run.mp4.bak" is nothing.
std::optional<VideoCodec> videoCodecFor(const fs::path& file) {
    const std::string extension = lower(file.extension().string());
    if (extension == ".webm") return VideoCodec::Vp9;
    if (extension == ".mp4") return VideoCodec::H264;
    return std::nullopt;
}

fs::path ffmpegProgram() {
    // An empty BENCH_FFMPEG counts as unset. One that names no program is an error rather than a
    // fall back to the PATH, so that another ffmpeg is never used silently.
    if (const char* named = std::getenv("BENCH_FFMPEG"); named && *named) {
        if (!executable(named)) throw RenderError(std::string("BENCH_FFMPEG names ") + named + ", which is not a program");
        return named;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // At the last folder find() gives npos, which min() turns into the end of the text. For
    // "/a:/b" the pieces are 0 to 2 and 3 to 5; start then becomes 6, past the size of 5, and the
    // loop ends.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path folder = folders.substr(start, end - start);
        if (!folder.empty() && executable(folder / "ffmpeg")) return folder / "ffmpeg";
        start = end + 1;
    }
    throw RenderError("a video is made by the ffmpeg program, which is not on the PATH (Debian package ffmpeg; "
                      "scripts/setup.sh installs it), nor named by BENCH_FFMPEG");
}

VideoWriter::VideoWriter(fs::path file, int framesPerSecond) : file_(std::move(file)), framesPerSecond_(framesPerSecond) {
    const std::optional<VideoCodec> codec = videoCodecFor(file_);
    if (!codec) throw RenderError(file_.string() + ": a video is .webm (VP9) or .mp4 (H.264)");
    codec_ = *codec;
    if (framesPerSecond < 1 || framesPerSecond > kMaxFramesPerSecond)
        throw RenderError(file_.string() + ": a video takes 1 to " + std::to_string(kMaxFramesPerSecond) + " frames a second");
    const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    if (fs::is_directory(file_)) throw RenderError(file_.string() + ": is a folder, not a video file");
    // In the same folder as the final file, so that finish() can rename it within one file system;
    // the process id keeps two benches writing the same video apart.
    temporary_ = folder / ("." + file_.filename().string() + ".partial-" + std::to_string(::getpid()));
}

VideoWriter::~VideoWriter() { stop(); }

// Works from any state, as each part is skipped when its handle is -1. The temporary file is
// removed unless finished_ is set, so finish() sets that before it calls this.
void VideoWriter::stop() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    if (encoder_ > 0) {
        ::kill(encoder_, SIGKILL);
        int status = 0;
        // Waiting after the kill reaps the child and makes sure it no longer writes when the
        // temporary file is removed below.
        while (::waitpid(encoder_, &status, 0) < 0 && errno == EINTR) {}
        encoder_ = -1;
    }
    if (log_ >= 0) ::close(log_);
    log_ = -1;
    if (!finished_) {
        // The form that takes an error code does not throw, as the destructor needs; the file may
        // well not exist yet.
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void VideoWriter::start(int widthPx, int heightPx) {
    // Looked for first, so that a missing ffmpeg throws before any descriptor is opened.
    const fs::path program = ffmpegProgram();
    int ends[2];
    // Close-on-exec keeps our end out of ffmpeg. If it inherited that end, its own input would
    // stay open and it would never see the end of the stream.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw RenderError(file_.string() + ": no socket for ffmpeg: " + std::strerror(errno));
    socket_ = ends[0];
    // A file in memory rather than a pipe: ffmpeg can write to it without anyone reading
    // meanwhile, so its messages cannot block it.
    log_ = ::memfd_create("ffmpeg-log", MFD_CLOEXEC);
    if (log_ < 0) {
        ::close(ends[1]);
        throw RenderError(file_.string() + ": no room for ffmpeg's messages: " + std::strerror(errno));
    }
    // Raw video has no header, so pixel format, size and rate must stand before -i, where they
    // describe the input.
    std::vector<std::string> args = {program.string(), "-hide_banner", "-loglevel", "error", "-nostats",
                                     "-f", "rawvideo", "-pix_fmt", "bgr0",
                                     "-video_size", std::to_string(widthPx) + "x" + std::to_string(heightPx),
                                     "-framerate", std::to_string(framesPerSecond_), "-i", "pipe:0",
                                     // 4:2:0 chroma takes even sides: an odd one gets a column or row more.
                                     "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p"};
    for (std::string& a : codecArguments(codec_)) args.push_back(std::move(a));
    // -y overwrites a leftover of the same name without asking; standard input carries frames and
    // could not answer.
    args.insert(args.end(), {"-y", temporary_.string()});
    // These pointers go into the strings of args, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies dup2 makes lose the close-on-exec flag and so survive into ffmpeg, while the
    // originals close.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log_, STDERR_FILENO);
    // ffmpeg in a process group of its own, so that a Ctrl-C at the terminal reaches the bench
    // alone, which ends ffmpeg itself; with no signal blocked or ignored, whichever thread starts it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn() returns its error number instead of setting errno.
    const int failed = ::posix_spawn(&encoder_, program.c_str(), &actions, &attributes, argv.data(), environ);
    // Our copy of ffmpeg's end goes too, whether or not the spawn worked: while it stayed open,
    // send() could not notice that ffmpeg had died.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        encoder_ = -1;
        throw RenderError(file_.string() + ": ffmpeg (" + program.string() + ") could not be started: " + std::strerror(failed));
    }
    // Set last, because a width of 0 is what tells add() that ffmpeg has not been started.
    widthPx_ = widthPx;
    heightPx_ = heightPx;
}

// Called only once our end of the socket is closed; otherwise ffmpeg would wait for frames while
// this waits for ffmpeg. It resets encoder_ so that stop() cannot signal a process id that has
// since been given to another process.
std::optional<std::string> VideoWriter::waitForEncoder() {
    int status = 0;
    while (::waitpid(encoder_, &status, 0) < 0 && errno == EINTR) {}
    encoder_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    // The last few lines ffmpeg wrote say why.
    std::string said;
    const off_t size = ::lseek(log_, 0, SEEK_END);
    if (size > 0) {
        // Only the tail is read: of 10000 bytes, those from 5904 on.
        const off_t from = std::max<off_t>(0, size - static_cast<off_t>(kMaxLogBytes));
        said.resize(static_cast<size_t>(size - from));
        const ssize_t got = ::pread(log_, said.data(), said.size(), from);
        said.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
    size_t cut = said.size();
    // Each turn steps back over one newline. In "a\nb\nc\nd\ne" cut goes to 7, 5, 3 and 1, which
    // leaves the last four lines; with fewer lines it ends as npos and the text stays whole.
    for (size_t lines = 0; lines < kMaxLogLines && cut != std::string::npos && cut > 0; ++lines) cut = said.rfind('\n', cut - 1);
    if (cut != std::string::npos && cut < said.size()) said = said.substr(cut + 1);
    std::replace(said.begin(), said.end(), '\n', ' ');
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    return file_.string() + ": ffmpeg failed (" + how + ")" + (said.empty() ? "" : ": " + said);
}

void VideoWriter::add(const Image& frame) {
    if (finished_) throw RenderError(file_.string() + ": the video is finished already");
    if (widthPx_ == 0) start(frame.width(), frame.height());
    if (frame.width() != widthPx_ || frame.height() != heightPx_)
        throw RenderError(file_.string() + ": a frame of " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                          " in a video of " + std::to_string(widthPx_) + "x" + std::to_string(heightPx_));
    // After a failure every further frame gets the same message, without waiting again for a child
    // that is gone.
    if (socket_ < 0) throw RenderError(failure_.empty() ? file_.string() + ": ffmpeg has stopped" : failure_);
    cairo_surface_t* surface = frame.surface();
    // Drawing cairo still holds back must reach the memory before the pixels are read from it.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const size_t rowBytes = static_cast<size_t>(widthPx_) * kBytesPerPixel;
    // send() may take only part of the bytes, so the rest is sent again. MSG_NOSIGNAL turns a
    // closed far end into an error instead of a SIGPIPE that would end the bench.
    const auto send = [this](const unsigned char* bytes, size_t count) {
        while (count > 0) {
            const ssize_t sent = ::send(socket_, bytes, count, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) {
                // ffmpeg stopped reading: it has failed, and says why.
                ::close(socket_);
                socket_ = -1;
                // ffmpeg may stop reading and still exit with 0; the second text is for that case.
                failure_ = waitForEncoder().value_or(file_.string() + ": ffmpeg stopped reading the frames");
                throw RenderError(failure_);
            }
            bytes += sent;
            count -= static_cast<size_t>(sent);
        }
    };
    // Padding at the end of a row must not be sent, as it would shift all the rows after it;
    // without padding the picture goes in one piece.
    if (stride == rowBytes) {
        send(data, rowBytes * static_cast<size_t>(heightPx_));
    } else {
        for (int y = 0; y < heightPx_; ++y) send(data + static_cast<size_t>(y) * stride, rowBytes);
    }
    ++frames_;
}

void VideoWriter::finish() {
    if (finished_) return;
    if (frames_ == 0) throw RenderError(file_.string() + ": a video needs a frame at least");
    ::close(socket_);
    socket_ = -1;
    if (const std::optional<std::string> failure = waitForEncoder()) {
        stop();
        throw RenderError(*failure);
    }
    // The rename replaces an earlier video of that name in one step, so a reader finds the old
    // file or the complete new one.
    std::error_code error;
    fs::rename(temporary_, file_, error);
    if (error) {
        stop();
        throw RenderError(file_.string() + ": cannot be written: " + error.message());
    }
    finished_ = true;
    stop();
}

}  // namespace bench
