#include "image/rgba_image.h"

#include <stdexcept>

namespace skarvo {

RgbaImage::RgbaImage(int32_t width, int32_t height) : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    pixels_ = std::make_unique_for_overwrite<uint8_t[]>(ByteCount());
}

}  // namespace skarvo
