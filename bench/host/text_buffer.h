// The buffer the host gives a string element: its character count and the NUL. The buffer ends
// right before a page that may not be touched, so that a callback writing past its count faults
// at the first byte too many, however far it would have gone, and the routine guard names it.
#pragma once

#include <cstddef>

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

    // Whether a faulting address lies in the guard page after this buffer.
    bool guards(const void* address) const;

private:
    void release();

    char* data_ = nullptr;
    size_t bytes_ = 0;
    char* mapping_ = nullptr;  // the text's pages and the guard page
    size_t mappingBytes_ = 0;
    char* guardPage_ = nullptr;
    size_t pageBytes_ = 0;
};

}  // namespace bench
