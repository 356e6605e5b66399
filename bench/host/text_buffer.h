// The buffer the host gives a string element: its character count and the NUL. On Linux the
// buffer ends right before a page that may not be touched, so that a callback writing past its
// count faults at the first byte too many, however far it would have gone (the routine guard
// names it); elsewhere a few guard bytes after the buffer are checked after each update.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void allocate(size_t bytes);  // the text starts empty
    bool empty() const { return data_ == nullptr; }
    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return bytes_; }

    // Whether the guard bytes after the buffer are as they were (always, with a guard page), and
    // putting them back after an overrun.
    bool guardIntact() const;
    void resetGuard();
    // Whether a faulting address lies in the guard page after this buffer.
    bool guards(const void* address) const;

private:
    char* data_ = nullptr;
    size_t bytes_ = 0;
#if defined(_WIN32)
    std::vector<char> storage_;
#else
    char* mapping_ = nullptr;
    size_t mappingBytes_ = 0;
    char* guardPage_ = nullptr;
    size_t pageBytes_ = 0;
#endif
};

}  // namespace bench
