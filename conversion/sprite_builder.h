#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_buffer.h"
#include "conversion/conversion_settings.h"
#include "conversion/rle_compression.h"
#include "conversion/sprite_layout.h"
#include "image/rgba_image.h"

namespace skarvo {

// A finished sprite: its final layout and its two blocks. The buffers keep
// their allocated capacity; only the first PatternLength and MaskLength bytes
// are the blocks.
struct Sprite {
    SpriteLayout Layout;
    ByteBuffer Pattern;
    ByteBuffer Mask;
};

// Lays out, encodes, shadows and compresses one decoded image. The image is
// taken by value so that its memory is released as soon as it is encoded.
Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings);

// The steps of BuildSprite, for a builder that encodes the image while it is
// still being decoded.

// Throws Error for settings that no image can be built with.
void CheckBuildSettings(const ConversionSettings& settings);
// Both buffers, zero-filled at the capacity that the layout can need.
void AllocateBlocks(Sprite& sprite);
// The RLE item size of a sprite's mask.
int32_t MaskItemSize(const SpriteLayout& layout);

// Where in the decoded image's memory, once nothing reads the image any more,
// each block's compression collects its packets: one part each, so that both
// can work at once. None when the image is too small for both.
struct ScratchParts {
    std::span<uint8_t> Pattern;
    std::span<uint8_t> Mask;
};
std::optional<ScratchParts> ScratchForBoth(const SpriteLayout& layout, std::span<uint8_t> imageMemory);

// Compression that began while the blocks were being built, in ScratchParts.
struct StartedCompression {
    std::optional<RleEncoder> Pattern;
    std::optional<RleEncoder> Mask;
};

// Shadows and compresses the built blocks, finishing what compression has
// started. With twoThreads the two blocks are compressed at the same time.
// A started mask must not be shadowed.
void FinishBlocks(Sprite& sprite, RgbaImage image, const ConversionSettings& settings, bool twoThreads,
                  StartedCompression started);

}  // namespace skarvo
