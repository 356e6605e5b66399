/*
 * Serves lines from a fixed buffer that zlib refills, so a line may be assembled from several
 * buffer loads. The constructor turns away everything but a regular file before zlib opens it. A
 * read error is stored rather than thrown at once: next() first hands out the complete lines that
 * came before the damage, then reports it through fail().
 */
#include "bench/sim/line_reader.h"

#include <zlib.h>

#include <cstring>

#include "bench/sim/navdata.h"

namespace bench::sim {

namespace {
gzFile asGz(void* p) { return static_cast<gzFile>(p); }
}  // namespace

LineReader::LineReader(const std::filesystem::path& path) : fileName_(path.string()) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw DataError(fileName_ + ": cannot open: no such file");
    if (std::filesystem::is_directory(status)) throw DataError(fileName_ + ": cannot open: a directory, not a file");
    // Opening a pipe for reading can block until a writer appears, so the type is tested before
    // gzopen.
    if (!std::filesystem::is_regular_file(status))
        throw DataError(fileName_ + ": cannot open: not a regular file (a device, pipe or socket)");
    file_ = gzopen(fileName_.c_str(), "rb");
    if (file_ == nullptr) throw DataError(fileName_ + ": cannot open");
}

LineReader::~LineReader() {
    if (file_ != nullptr) gzclose(asGz(file_));
}

bool LineReader::next(std::string& line) {
    line.clear();
    bool gotAny = false;
    // Bytes are taken as they are, NULs included: a line ends only at LF (or the end of the file).
    while (true) {
        if (position_ == filled_) {
            if (!readError_.empty()) {  // a damaged or cut-short gzip stream, after the lines before it
                // The damaged line is the one after the last line delivered, hence the step before
                // the message is built.
                ++lineNumber_;
                fail("read error: " + readError_);
            }
            const int read = gzread(asGz(file_), buffer_.data(), static_cast<unsigned>(buffer_.size()));
            int err = Z_OK;
            const char* message = gzerror(asGz(file_), &err);
            // A cut-short gzip stream can still return bytes, with only gzerror telling of the
            // damage, so both results are checked.
            if (read < 0 || (err != Z_OK && err != Z_STREAM_END)) readError_ = message != nullptr ? message : "unknown";
            position_ = 0;
            filled_ = read > 0 ? static_cast<size_t>(read) : 0;
            if (filled_ == 0) {
                // The buffer is empty here, so the next round enters the branch above and throws.
                if (!readError_.empty()) continue;
                break;
            }
        }
        const char* begin = buffer_.data() + position_;
        const void* end = std::memchr(begin, '\n', filled_ - position_);
        const size_t take = end ? static_cast<const char*>(end) - begin + 1 : filled_ - position_;
        line.append(begin, take);
        position_ += take;
        gotAny = true;
        if (end) break;
    }
    // Tells the end of the file from an empty line, which has at least its LF, and from a last
    // line without one.
    if (!gotAny) return false;
    ++lineNumber_;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void LineReader::fail(const std::string& what) const {
    throw DataError(fileName_ + ":" + std::to_string(lineNumber_) + ": " + what);
}

}  // namespace bench::sim
