#include "base/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace skarvo {
namespace {

// From this size on a buffer is mapped on its own; smaller ones come from
// calloc, which reuses memory across the files of a batch.
constexpr std::size_t OwnMappingBytes = std::size_t{1} << 20;
// Memory goes back in steps of at least this much, to keep the system calls few.
constexpr std::size_t ReleaseStep = std::size_t{1} << 20;

std::size_t PageSize() {
    const long size = ::sysconf(_SC_PAGE_SIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

ByteBuffer::ByteBuffer(std::size_t size) : size_(size) {
    if (size < OwnMappingBytes) {
        bytes_ =
            std::unique_ptr<uint8_t[], ByteBufferRelease>(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
        if (!bytes_) throw std::bad_alloc();
        return;
    }
    // Huge pages where the system allows them, then all pages in place at
    // once; a system that refuses either takes them as they are first written.
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(mapped, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    ::madvise(mapped, size, MADV_POPULATE_WRITE);
#endif
    bytes_ = std::unique_ptr<uint8_t[], ByteBufferRelease>(static_cast<uint8_t*>(mapped), ByteBufferRelease{size});
}

void ByteBuffer::ReleaseBefore(std::size_t offset) noexcept {
    if (bytes_.get_deleter().Mapped == 0 || offset < released_ + ReleaseStep) return;
    const std::size_t end = std::min(offset, size_) / PageSize() * PageSize();
    if (end <= released_) return;
    ::madvise(bytes_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

void ByteBufferRelease::operator()(uint8_t* bytes) const noexcept {
    if (Mapped > 0) {
        ::munmap(bytes, Mapped);
    } else {
        std::free(bytes);
    }
}

}  // namespace skarvo
