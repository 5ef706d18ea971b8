#include "image/rgba_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "base/available_memory.h"
#include "base/error.h"

namespace skarvo {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;
// From this size on the pixels are mapped on their own, with huge pages where
// the system allows: a large image otherwise costs a page fault every 4 KiB as
// the decoder first writes it.
constexpr std::size_t OwnMappingBytes = std::size_t{2} << 20;

std::unique_ptr<uint8_t[], ByteBufferRelease> AllocatePixels(std::size_t bytes) {
    if (bytes < OwnMappingBytes) {
        auto* memory = static_cast<uint8_t*>(std::malloc(std::max<std::size_t>(bytes, 1)));
        if (memory == nullptr) throw std::bad_alloc();
        return std::unique_ptr<uint8_t[], ByteBufferRelease>(memory);
    }
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(mapped, bytes, MADV_HUGEPAGE);  // only a hint: refused where huge pages are off
#endif
    return std::unique_ptr<uint8_t[], ByteBufferRelease>(static_cast<uint8_t*>(mapped), ByteBufferRelease{bytes});
}

}  // namespace

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path) : RgbaImage(width, height, path, 0) {}

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path, std::size_t memoryBytes)
    : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    // Against the machine's memory, which costs nothing to ask for; what is
    // available now is weighed once per batch, where the conversion is planned.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (const uint64_t available = PhysicalMemory(); std::max<uint64_t>(bytes, memoryBytes) > available) {
        throw Error(std::string(path), "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                                           " pixels needs " + std::to_string(bytes / MiB) + " MiB, more than the " +
                                           std::to_string(available / MiB) + " MiB of memory this machine has");
    }
    memoryBytes_ = std::max(ByteCount(), memoryBytes);
    pixels_ = AllocatePixels(memoryBytes_);
}

}  // namespace skarvo
