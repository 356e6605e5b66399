#include "bench/sim/line_reader.h"

#include <zlib.h>

#include "bench/sim/navdata.h"

namespace bench::sim {

namespace {
gzFile asGz(void* p) { return static_cast<gzFile>(p); }
}  // namespace

LineReader::LineReader(const std::filesystem::path& path) : fileName_(path.string()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw DataError(fileName_ + ": cannot open: no such file");
    file_ = gzopen(fileName_.c_str(), "rb");
    if (file_ == nullptr) throw DataError(fileName_ + ": cannot open");
}

LineReader::~LineReader() {
    if (file_ != nullptr) gzclose(asGz(file_));
}

bool LineReader::next(std::string& line) {
    line.clear();
    char buffer[4096];
    bool gotAny = false;
    while (gzgets(asGz(file_), buffer, sizeof buffer) != nullptr) {
        gotAny = true;
        line += buffer;
        if (!line.empty() && line.back() == '\n') break;
    }
    int err = Z_OK;
    const char* message = gzerror(asGz(file_), &err);
    if (err != Z_OK && err != Z_STREAM_END) {
        ++lineNumber_;
        fail(std::string("read error: ") + (message != nullptr ? message : "unknown"));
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
