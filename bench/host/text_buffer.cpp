#include "text_buffer.h"

#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace bench {

#if defined(_WIN32)

namespace {
constexpr size_t kGuardBytes = 16;
constexpr char kGuardByte = static_cast<char>(0xA5);
}  // namespace

TextBuffer::~TextBuffer() = default;

void TextBuffer::allocate(size_t bytes) {
    storage_.assign(bytes + kGuardBytes, kGuardByte);
    data_ = storage_.data();
    bytes_ = bytes;
    data_[0] = '\0';
}

bool TextBuffer::guardIntact() const {
    for (size_t i = bytes_; i < storage_.size(); ++i) {
        if (storage_[i] != kGuardByte) return false;
    }
    return true;
}

void TextBuffer::resetGuard() {
    for (size_t i = bytes_; i < storage_.size(); ++i) storage_[i] = kGuardByte;
}

bool TextBuffer::guards(const void*) const { return false; }

#else

TextBuffer::~TextBuffer() {
    if (mapping_) munmap(mapping_, mappingBytes_);
}

void TextBuffer::allocate(size_t bytes) {
    if (mapping_) munmap(mapping_, mappingBytes_);
    pageBytes_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t textPages = (bytes + pageBytes_ - 1) / pageBytes_;
    mappingBytes_ = (textPages + 1) * pageBytes_;
    void* mapping = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(mapping);
    guardPage_ = mapping_ + textPages * pageBytes_;
    mprotect(guardPage_, pageBytes_, PROT_NONE);
    data_ = guardPage_ - bytes;  // the last byte of the buffer is the last before the guard page
    bytes_ = bytes;
    data_[0] = '\0';
}

bool TextBuffer::guardIntact() const { return true; }

void TextBuffer::resetGuard() {}

bool TextBuffer::guards(const void* address) const {
    const auto* at = static_cast<const char*>(address);
    return guardPage_ && at >= guardPage_ && at < guardPage_ + pageBytes_;
}

#endif

}  // namespace bench
