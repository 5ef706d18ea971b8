#include "image/decode_limits.h"

#include <algorithm>

#include "base/error.h"

namespace skarvo {

void CheckPixelsPerByte(const std::string& path, uint64_t width, uint64_t height, std::size_t fileBytes,
                        const DecodeLimits& limits) {
    // width and height come from 32-bit fields: the product fits. A row
    // costs work even without pixels, so an empty dimension counts as one.
    if (std::max<uint64_t>(width, 1) * std::max<uint64_t>(height, 1) / limits.MaxPixelsPerByte <= fileBytes) return;
    throw Error(path, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels in a file of " + std::to_string(fileBytes) + " bytes is beyond the limit of " +
                          std::to_string(limits.MaxPixelsPerByte) + " pixels per byte");
}

}  // namespace skarvo
