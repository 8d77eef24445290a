#pragma once

#include <cstddef>

// A large block of memory, left uninitialised. Blocks of several megabytes are asked of the
// system directly and, where it offers them, backed by huge pages: touching a 100 MB block in
// 4 KiB pages costs tens of thousands of page faults and TLB misses, which on a virtual
// machine cost more than reading the bytes. Small blocks come from the heap.
class PageBuffer {
public:
    PageBuffer() = default;
    // A block of `size` bytes; null when the memory cannot be had.
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer &&other) noexcept;
    PageBuffer &operator=(PageBuffer &&other) noexcept;
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    char *data() { return _data; }
    const char *data() const { return _data; }
    std::size_t size() const { return _size; }
    bool isNull() const { return _data == nullptr; }

private:
    void release();

    char *_data = nullptr;
    std::size_t _size = 0;
    bool _mapped = false;
};
