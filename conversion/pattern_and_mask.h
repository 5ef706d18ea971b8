#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "conversion/dither.h"
#include "conversion/sprite_layout.h"
#include "image/rgba_image.h"

namespace skarvo {

// The dither that the layout asks for, for an image of this width; nothing
// for the table's colours.
std::unique_ptr<Dither> MakeDitherFor(const SpriteLayout& layout, int32_t imageWidth);

// Fills the pattern and mask blocks from the image, which sits in the sprite's
// top-left corner, and sets PatternLength and MaskLength. Both buffers arrive
// zero-filled with at least the blocks' lengths.
void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout);

// The same for the sprite's rows firstRow to endRow - 1 only, so that the
// blocks can be built band by band as the image is decoded; the band that
// ends with the sprite's last row sets the lengths. Rows below the image are
// the shadow's margin. The dither, from MakeDitherFor, sees every band of
// the image in order.
void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout, int32_t firstRow, int32_t endRow, Dither* dither);

}  // namespace skarvo
