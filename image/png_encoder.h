#pragma once

#include <cstdint>
#include <vector>

#include "image/rgba_image.h"

namespace skarvo {

// The image as an 8-bit RGBA PNG file's bytes. Throws Error without a path
// for an image that PNG cannot hold (no pixels), std::bad_alloc.
std::vector<uint8_t> EncodePng(const RgbaImage& image);

}  // namespace skarvo
