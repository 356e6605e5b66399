/*
 * Maps whole pages for a text, makes the last one inaccessible and places the text so that its
 * final byte touches that page. Allocating again drops the earlier mapping first, and a faulting
 * address is later compared with the bounds of the forbidden page.
 */
#include "text_buffer.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

size_t pageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Pages to read and write; the last is then made one that may not be touched.
char* mapPages(size_t bytes) {
#if defined(_WIN32)
    void* mapping = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapping) throw std::bad_alloc();
#else
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
#endif
    return static_cast<char*>(mapping);
}

void forbid(char* page, size_t bytes) {
#if defined(_WIN32)
    DWORD before = 0;
    VirtualProtect(page, bytes, PAGE_NOACCESS, &before);
#else
    mprotect(page, bytes, PROT_NONE);
#endif
}

void unmapPages(char* mapping, size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    VirtualFree(mapping, 0, MEM_RELEASE);
#else
    munmap(mapping, bytes);
#endif
}

}  // namespace

TextBuffer::~TextBuffer() { release(); }

void TextBuffer::release() {
    if (mapping_) unmapPages(mapping_, mappingBytes_);
    // Cleared so that a second release does nothing and guards() answers false.
    mapping_ = nullptr;
    guardPage_ = nullptr;
    data_ = nullptr;
}

// bytes includes the NUL and must be at least 1, since data_[0] is written below. Pointers taken
// from data() earlier become invalid.
void TextBuffer::allocate(size_t bytes) {
    release();
    pageBytes_ = pageSize();
    // Rounds up: with 4096-byte pages, 7 bytes take one text page, 8192 bytes are mapped with the
    // guard page, and data_ starts at offset 4089.
    const size_t textPages = (bytes + pageBytes_ - 1) / pageBytes_;
    mappingBytes_ = (textPages + 1) * pageBytes_;
    mapping_ = mapPages(mappingBytes_);
    guardPage_ = mapping_ + textPages * pageBytes_;
    forbid(guardPage_, pageBytes_);
    data_ = guardPage_ - bytes;  // the last byte of the buffer is the last before the guard page
    bytes_ = bytes;
    data_[0] = '\0';
}

bool TextBuffer::guards(const void* address) const {
    const auto* at = static_cast<const char*>(address);
    return guardPage_ && at >= guardPage_ && at < guardPage_ + pageBytes_;
}

}  // namespace bench
