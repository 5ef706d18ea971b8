#include "conversion/block_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace skarvo {
namespace {

// From this size on a buffer is mapped on its own; smaller ones come from
// calloc, which reuses memory across the files of a batch.
constexpr std::size_t OwnMappingBytes = std::size_t{1} << 20;

#ifdef MAP_POPULATE
constexpr int PopulateFlag = MAP_POPULATE;
#else
constexpr int PopulateFlag = 0;
#endif

}  // namespace

BlockBuffer::BlockBuffer(std::size_t size) : size_(size) {
    if (size < OwnMappingBytes) {
        bytes_ = std::unique_ptr<uint8_t[], BlockRelease>(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
        if (!bytes_) throw std::bad_alloc();
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | PopulateFlag, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    bytes_ = std::unique_ptr<uint8_t[], BlockRelease>(static_cast<uint8_t*>(mapped), BlockRelease{size});
}

void BlockRelease::operator()(uint8_t* bytes) const noexcept {
    if (Mapped > 0) {
        ::munmap(bytes, Mapped);
    } else {
        std::free(bytes);
    }
}

}  // namespace skarvo
