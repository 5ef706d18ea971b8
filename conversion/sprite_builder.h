#pragma once

#include <optional>

#include "base/limits.h"
#include "conversion/conversion_settings.h"
#include "conversion/rle_compression.h"
#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// The steps after pattern and mask: the shadow, then compression. The image
// the blocks were built from is not read any more: its memory serves
// compression, which may have begun on the pattern while it was built.
void ShadowAndCompress(Sprite& sprite, const ConversionSettings& settings, RgbaImage spentImage,
                       std::optional<RleStream> patternBegun = std::nullopt);

// An image decoded already, such as a frame cut from a sheet, made a sprite
// of the planned layout on the calling thread: pattern and mask, shadow,
// compression.
Sprite BuildSprite(RgbaImage image, const SpriteLayout& layout, const ConversionSettings& settings,
                   const Limits& limits);
// The same, the settings checked and the layout planned first.
Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings, const Limits& limits);

}  // namespace skarvo
