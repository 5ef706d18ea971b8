#include "image/rgba_image.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "base/error.h"

namespace skarvo {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

uint64_t MemoryForImages() {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    return 256 * MiB;  // a lying header must not read as the fuzzer running out of memory
#else
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
#endif
}

}  // namespace

void CheckMemoryFor(int32_t width, int32_t height, double bytes) {
    const uint64_t available = MemoryForImages();
    if (bytes > static_cast<double>(available)) {
        throw Error("an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
                    std::to_string(static_cast<uint64_t>(bytes / double(MiB))) + " MiB to convert, more than the " +
                    std::to_string(available / MiB) + " MiB of memory this machine has");
    }
}

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path) : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    // In floating point: the largest sizes overflow 64 bits. What a
    // conversion holds besides the pixels is checked where it is planned.
    try {
        CheckMemoryFor(width, height, double(width) * double(height) * 4);
    } catch (const Error& error) {
        throw error.WithPath(std::string(path));
    }
    pixels_ = std::make_unique_for_overwrite<uint8_t[]>(ByteCount());
}

}  // namespace skarvo
