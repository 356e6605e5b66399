#include "bench/sim/line_reader.h"

#include <zlib.h>

#include <unistd.h>

#include <cstring>

#include "bench/files/input_file.h"

#include "bench/sim/navdata.h"

namespace bench::sim {

namespace {
gzFile asGz(void* p) { return static_cast<gzFile>(p); }
}  // namespace

LineReader::LineReader(const std::filesystem::path& path) : path_(path), fileName_(path.string()) {
    int fd = -1;
    try {
        fd = openInputFile(path, kNavDataFile);
    } catch (const InputFileError& e) {
        throw DataError(e.what());
    }
    file_ = gzdopen(fd, "rb");
    if (file_ == nullptr) {
        ::close(fd);
        throw DataError(fileName_ + ": cannot be read");
    }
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
                ++lineNumber_;
                fail("read error: " + readError_);
            }
            const int read = gzread(asGz(file_), buffer_.data(), static_cast<unsigned>(buffer_.size()));
            int err = Z_OK;
            const char* message = gzerror(asGz(file_), &err);
            if (read < 0 || (err != Z_OK && err != Z_STREAM_END)) readError_ = message != nullptr ? message : "unknown";
            position_ = 0;
            filled_ = read > 0 ? static_cast<size_t>(read) : 0;
            // What a gzip stream expands to is held to the same limit as a plain file's size.
            expandedBytes_ += filled_;
            if (expandedBytes_ > kNavDataFile.maxBytes)
                throw DataError(tooLargeMessage(path_, kNavDataFile) + " (expanded from gzip)");
            if (filled_ == 0) {
                if (!readError_.empty()) continue;
                break;
            }
        }
        const char* begin = buffer_.data() + position_;
        const void* end = std::memchr(begin, '\n', filled_ - position_);
        const size_t take = end ? static_cast<const char*>(end) - begin + 1 : filled_ - position_;
        if (line.size() + take > kMaxLineBytes) {
            ++lineNumber_;
            fail("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
        line.append(begin, take);
        position_ += take;
        gotAny = true;
        if (end) break;
    }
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
