#pragma once

#include <cstdint>
#include <span>

#include "sprite_format/aurora_colour_table.h"
#include "conversion/sprite_layout.h"
#include "image/rgba_image.h"

namespace skarvo {

// The write positions of a running BuildPatternAndMask.
struct BlockCursor {
    uint8_t* Pattern;
    uint8_t* Mask;
};

// Appends one pixel to the pattern and the mask and advances both positions.
// A fully transparent pixel is encoded as transparent black.
template <ColourMode Mode, MaskType Kind>
inline void EncodePixel(BlockCursor& at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 0) r = g = b = 0;
    constexpr int bytesPerPixel = Mode == ColourMode::Mode16 ? 1 : Mode == ColourMode::Mode32 ? 2 : 4;
    if constexpr (Mode == ColourMode::Mode16) {
        at.Pattern[0] = AuroraColourTable[(r >> 5) * 64 + (g >> 5) * 8 + (b >> 5)];
    } else if constexpr (Mode == ColourMode::Mode32) {
        const unsigned v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        at.Pattern[0] = static_cast<uint8_t>(v & 0xFF);  // the one low-byte-first number
        at.Pattern[1] = static_cast<uint8_t>(v >> 8);
    } else {
        at.Pattern[0] = r;
        at.Pattern[1] = g;
        at.Pattern[2] = b;
        at.Pattern[3] = 0;
    }
    at.Pattern += bytesPerPixel;
    if constexpr (Kind == MaskType::Alpha) {
        *at.Mask++ = a;
    } else if constexpr (Kind == MaskType::Bitmask) {
        for (int i = 0; i < bytesPerPixel; ++i) *at.Mask++ = a > 0 ? 0xFF : 0x00;
    }
}

// Fills the pattern and mask blocks from the image, which sits in the sprite's
// top-left corner, and sets PatternLength and MaskLength. Both buffers arrive
// zero-filled with at least the blocks' lengths.
void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout);

// The same for the sprite's rows firstRow to endRow - 1 only, so that a block
// can be built band by band as the image is decoded. Rows below the image
// are the shadow's margin.
void BuildPatternAndMaskRows(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                             const SpriteLayout& layout, int32_t firstRow, int32_t endRow);

// The bytes of one built mask row, before compression: none for the solid mask.
int32_t MaskRowBytes(const SpriteLayout& layout);

// PatternLength and MaskLength of a sprite whose blocks are built: whole rows
// of the planned row lengths.
void SetBlockLengths(SpriteLayout& layout);

}  // namespace skarvo
