/*
 * Builds an output under a temporary name and moves it into place as the last step. The
 * constructor opens the temporary file, the caller fills it through stream(), and commit() has to
 * follow the last write. If commit() throws or is never reached, the destructor clears the
 * temporary file away. writeFileAtomically() runs this sequence for bytes already in memory.
 */
#include "bench/files/atomic_file.h"

#include <atomic>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define BENCH_GETPID _getpid
#else
#include <unistd.h>
#define BENCH_GETPID getpid
#endif

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartialMarker = ".partial-";

// For out/map.json in process 812, the first name is out/.map.json.partial-812-1. The counter
// keeps two writers of one target in the same process apart.
fs::path temporaryFor(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
    std::string name(1, '.');
    name.append(target.filename().string()).append(kPartialMarker).append(std::to_string(BENCH_GETPID()));
    name.append(1, '-').append(std::to_string(++counter));
    return target.parent_path() / name;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) throw OutputFileError(target_.string() + ": not a file name");
    temporary_ = temporaryFor(target_);
    // An ordinary ofstream: the file gets the mode the umask gives, as any other output.
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        std::error_code ec;
        // A bare name such as map.json has no parent path, so the current folder is checked
        // instead.
        const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
        const std::string why = !fs::exists(folder, ec)         ? "its folder does not exist"
                                : !fs::is_directory(folder, ec) ? "its folder is not a folder"
                                                                : "cannot create a file in its folder";
        throw OutputFileError(target_.string() + ": cannot be written (" + why + ")");
    }
}

AtomicFile::~AtomicFile() {
    if (committed_) return;
    out_.close();
    std::error_code ec;
    fs::remove(temporary_, ec);
}

void AtomicFile::commit() {
    if (committed_) return;
    out_.flush();
    // Stream errors stick, so a write that failed much earlier still shows here. close() can add a
    // failure of its own, tested below.
    const bool written = static_cast<bool>(out_);
    out_.close();
    std::error_code ec;
    if (!written || out_.fail()) {
        fs::remove(temporary_, ec);
        throw OutputFileError(target_.string() + ": writing failed (disk full?); the file is left as it was");
    }
    if (fs::is_directory(target_, ec)) {
        fs::remove(temporary_, ec);
        throw OutputFileError(target_.string() + ": is a folder; the file cannot be written there");
    }
    fs::rename(temporary_, target_, ec);
    if (ec) {
        // A second error code, so the clean-up does not overwrite the rename's error before it is
        // reported.
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        throw OutputFileError(target_.string() + ": cannot be put in place: " + ec.message());
    }
    committed_ = true;
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.commit();
}

bool isPartialOutputName(const std::string& fileName) {
    return fileName.size() > 1 && fileName[0] == '.' && fileName.find(kPartialMarker) != std::string::npos;
}

}  // namespace bench
