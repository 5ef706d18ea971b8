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

// The steps of BuildSprite, for a builder that encodes the image while it is
// still being decoded.

// Throws ConversionError for settings that no image can be built with.
void CheckBuildSettings(const ConversionSettings& settings);
// Both buffers, zero-filled at the capacity that the layout can need.
void AllocateBlocks(Sprite& sprite);
// Shadows and compresses the built blocks. With twoThreads the two blocks
// are compressed at the same time.
void FinishBlocks(Sprite& sprite, RgbaImage image, const ConversionSettings& settings, bool twoThreads);

}  // namespace skarvo
