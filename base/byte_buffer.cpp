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
// The kernel starts a mapping on a huge-page boundary only when its length
// is a whole number of huge pages; otherwise its first and last pages stay
// small, up to 4 MiB of page faults one 4 KiB page at a time.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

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
    // Huge pages where the system allows them: each is put in place by the
    // page fault of its first write, 2 MiB at once, or earlier by
    // PutPagesInPlace on another thread. Without them, a fault per 4 KiB page
    // would cost several times as much as putting them all in place now.
    const std::size_t mappedBytes = (size + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* mapped = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    bool hugePages = false;
#ifdef MADV_HUGEPAGE
    hugePages = ::madvise(mapped, mappedBytes, MADV_HUGEPAGE) == 0;
#endif
    if (!hugePages) PutPagesInPlace({static_cast<uint8_t*>(mapped), size});
    bytes_ =
        std::unique_ptr<uint8_t[], ByteBufferRelease>(static_cast<uint8_t*>(mapped), ByteBufferRelease{mappedBytes});
}

void ByteBuffer::ReleaseBefore(std::size_t offset) noexcept {
    if (bytes_.get_deleter().Mapped == 0 || offset < released_ + ReleaseStep) return;
    const std::size_t end = std::min(offset, size_) / PageSize() * PageSize();
    if (end <= released_) return;
    ::madvise(bytes_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

bool PutPagesInPlace(std::span<uint8_t> bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (bytes.empty()) return true;
    // madvise takes whole pages: those that bytes touches.
    const std::size_t pageBytes = PageSize();
    const auto start = reinterpret_cast<uintptr_t>(bytes.data()) / pageBytes * pageBytes;
    const auto end = reinterpret_cast<uintptr_t>(bytes.data() + bytes.size());
    return ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0;
#else
    (void)bytes;
    return false;
#endif
}

void ByteBufferRelease::operator()(uint8_t* bytes) const noexcept {
    if (Mapped > 0) {
        ::munmap(bytes, Mapped);
    } else {
        std::free(bytes);
    }
}

}  // namespace skarvo
