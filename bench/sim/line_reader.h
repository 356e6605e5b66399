// Reads a text file line by line, plain or gzip-compressed (zlib reads both), counting lines
// for error messages. A line, and what the file holds once expanded, have a most that they may be.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench::sim {

class LineReader {
public:
    explicit LineReader(const std::filesystem::path& path);  // throws DataError when unreadable
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end (LF or CR LF), every byte kept (a NUL too); false at the
    // end of the file.
    bool next(std::string& line);
    int lineNumber() const { return lineNumber_; }
    const std::string& fileName() const { return fileName_; }

    // "file:line: what" for the line read last.
    [[noreturn]] void fail(const std::string& what) const;

private:
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    void* file_ = nullptr;  // gzFile
    std::filesystem::path path_;
    std::string fileName_;
    uint64_t expandedBytes_ = 0;
    int lineNumber_ = 0;
    std::array<char, 64 * 1024> buffer_{};
    size_t position_ = 0, filled_ = 0;  // the bytes of buffer_ not yet handed out
    std::string readError_;             // zlib's message, once the file failed
};

}  // namespace bench::sim
