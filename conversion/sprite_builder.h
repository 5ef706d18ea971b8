#pragma once

#include "conversion/conversion_settings.h"
#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// Lays out, builds, shadows and compresses one decoded image on the calling
// thread, by the steps that ConvertFile takes. The image is taken by value:
// once built from, its memory serves compression.
Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings);

}  // namespace skarvo
