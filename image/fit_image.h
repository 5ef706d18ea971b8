#pragma once

#include <cstdint>

#include "image/rgba_image.h"

namespace skarvo {

// The image scaled to fit within size x size pixels, its proportions kept.
// An image that fits already is enlarged by the largest whole factor that
// still fits, each pixel becoming a square of equal pixels, so that small
// pixel art stays sharp. A larger one is reduced: each pixel is the mean of
// the pixels it covers, weighted by their alpha, so that the colour of a
// transparent pixel never bleeds into its neighbours. The image must not be
// empty and size must be at least 1.
RgbaImage FitImage(const RgbaImageView& image, int32_t size);

}  // namespace skarvo
