#include "bench/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bench {

namespace {

std::string sizeText(uint64_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& why) {
    throw InputFileError(file.string() + ": cannot be read: " + why);
}

// One read of the descriptor, as many bytes as came (0 at the end), or -1 with errno set.
#if defined(_WIN32)
long readSome(int fd, char* buffer, unsigned size) { return ::_read(fd, buffer, size); }
void closeFile(int fd) { ::_close(fd); }
#else
long readSome(int fd, char* buffer, size_t size) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}
void closeFile(int fd) { ::close(fd); }

// What a descriptor's file is, when it is not a regular file.
const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory, not a file";
    if (S_ISFIFO(mode)) return "not a regular file (a pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    if (!S_ISREG(mode)) return "not a regular file";
    return nullptr;
}
#endif

}  // namespace

std::string tooLargeMessage(const std::filesystem::path& file, const InputKind& kind) {
    return file.string() + ": larger than the " + sizeText(kind.maxBytes) + " " + kind.name + " may be";
}

#if !defined(_WIN32)

int openInputFile(const std::filesystem::path& file, const InputKind& kind) {
    // Not blocking: opening a pipe for reading waits for a writer otherwise. The kind of file is
    // then asked of the open descriptor, so that it is the file read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        fail(file, error == ENOENT ? "no such file" : std::strerror(error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail(file, std::strerror(error));
    }
    if (const char* why = notRegular(st.st_mode)) {
        ::close(fd);
        fail(file, why);
    }
    if (static_cast<uint64_t>(st.st_size) > kind.maxBytes) {
        ::close(fd);
        throw InputFileError(tooLargeMessage(file, kind));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

#else

int openInputFile(const std::filesystem::path& file, const InputKind& kind) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) fail(file, "no such file");
    if (std::filesystem::is_directory(status)) fail(file, "a directory, not a file");
    if (!std::filesystem::is_regular_file(status)) fail(file, "not a regular file");
    if (std::filesystem::file_size(file, error) > kind.maxBytes) throw InputFileError(tooLargeMessage(file, kind));
    const int fd = ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) fail(file, std::strerror(errno));
    return fd;
}

#endif

std::string readInputFile(const std::filesystem::path& file, const InputKind& kind) {
    const int fd = openInputFile(file, kind);
    std::string bytes;
    // The size may change while it is read: no more than the limit is taken either way.
    char buffer[64 * 1024];
    while (true) {
        const long n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            const int error = errno;
            closeFile(fd);
            fail(file, std::strerror(error));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > kind.maxBytes) {
            closeFile(fd);
            throw InputFileError(tooLargeMessage(file, kind));
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    closeFile(fd);
    return bytes;
}

}  // namespace bench
