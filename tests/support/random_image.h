#pragma once

#include <cstdint>
#include <random>

#include "image/rgba_image.h"

namespace skarvo::test {

// Runs of equal pixels (for the compression to find) among random ones, with
// transparent, opaque and half-transparent alpha.
RgbaImage RandomImage(int32_t width, int32_t height, std::mt19937& random);

}  // namespace skarvo::test
