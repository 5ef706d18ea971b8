#pragma once

#include <cstdint>

#include "conversion/block_buffer.h"
#include "conversion/conversion_job.h"
#include "conversion/sprite_layout.h"
#include "image/rgba_image.h"

namespace skarvo {

// A finished sprite: its final layout and its two blocks. The buffers keep
// their allocated capacity; only the first PatternLength and MaskLength bytes
// are the blocks.
struct Sprite {
    SpriteLayout Layout;
    BlockBuffer Pattern;
    BlockBuffer Mask;
};

// Lays out, encodes, shadows and compresses one decoded image. The image is
// taken by value so that its memory is released as soon as it is encoded.
Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings);

}  // namespace skarvo
