#include "image/rgba_image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/available_memory.h"
#include "base/error.h"

namespace skarvo {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

}  // namespace

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path) : RgbaImage(width, height, path, 0) {}

RgbaImage::RgbaImage(int32_t width, int32_t height, std::string_view path, std::size_t memoryBytes)
    : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    // Against the machine's memory; what is available now is weighed once per
    // batch, where the conversion is planned. Asking costs a system call, which
    // an image far smaller than any machine's memory is spared.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    const uint64_t needed = std::max<uint64_t>(bytes, memoryBytes);
    if (const uint64_t available = needed < 64 * MiB ? needed : PhysicalMemory(); needed > available) {
        throw Error(std::string(path), "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                                           " pixels needs " + std::to_string(bytes / MiB) + " MiB, more than the " +
                                           std::to_string(available / MiB) + " MiB of memory this machine has");
    }
    memoryBytes_ = std::max(ByteCount(), memoryBytes);
    pixels_ = ByteBuffer(memoryBytes_);
}

}  // namespace skarvo
