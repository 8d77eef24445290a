/*
 * Owns one raw byte buffer, taken from an anonymous memory mapping on Linux when it is 4 MiB or
 * larger and from malloc otherwise. _mapped records which, so that release() returns the memory
 * the same way. Moves transfer ownership and leave the source empty.
 */
#include "logs/PageBuffer.h"

#include <cstdlib>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// 4 << 20 bytes, which is 4 MiB.
constexpr std::size_t kMapFrom = std::size_t(4) << 20;

} // namespace

PageBuffer::PageBuffer(std::size_t size) : _size(size) {
    if (size == 0)
        return;
#if defined(__linux__)
    if (size >= kMapFrom) {
        void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // When the mapping fails, the code falls back to malloc below.
        if (block != MAP_FAILED) {
            ::madvise(block, size, MADV_HUGEPAGE); // a hint; plain pages when refused
            _data = static_cast<char *>(block);
            _mapped = true;
            return;
        }
    }
#endif
    _data = static_cast<char *>(std::malloc(size));
    if (_data == nullptr)
        _size = 0;
}

PageBuffer::~PageBuffer() {
    release();
}

PageBuffer::PageBuffer(PageBuffer &&other) noexcept
    : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)),
      _mapped(std::exchange(other._mapped, false)) {}

PageBuffer &PageBuffer::operator=(PageBuffer &&other) noexcept {
    if (this != &other) {
        release();
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
        _mapped = std::exchange(other._mapped, false);
    }
    return *this;
}

void PageBuffer::release() {
    if (_data == nullptr)
        return;
#if defined(__linux__)
    if (_mapped) {
        ::munmap(_data, _size);
        _data = nullptr;
        return;
    }
#endif
    std::free(_data);
    _data = nullptr;
}
