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

// The decoded pixels and the largest pattern and mask buffers a sprite of
// this image can need (Mode 64, bitmask, shadow margin) are held at once.
// In floating point, since the largest sizes overflow 64 bits.
double BytesToConvert(int32_t width, int32_t height) {
    const double pixels = double(width) * double(height) * 4;
    const double blocks = 2 * (double(width) + 7) * (double(height) + 3) * 4;
    return pixels + blocks;
}

}  // namespace

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path) : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    const double needed = BytesToConvert(width, height);
    const uint64_t available = MemoryForImages();
    if (needed > static_cast<double>(available)) {
        throw Error(std::string(path) + ": an image of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels needs " +
                         std::to_string(static_cast<uint64_t>(needed / double(MiB))) +
                         " MiB to convert, more than the " + std::to_string(available / MiB) +
                         " MiB of memory this machine has");
    }
    pixels_ = std::make_unique_for_overwrite<uint8_t[]>(ByteCount());
}

}  // namespace skarvo
