#pragma once

#include <cstdint>
#include <optional>

#include "conversion/conversion_settings.h"
#include "sprite_format/colour_mode.h"
#include "sprite_format/sprite_header.h"

namespace skarvo {

// A row length that no position inside a block reaches: a compressed block has no rows.
inline constexpr int32_t NoRows = 0x0FFFFFFF;

// Geometry, format and block state of the sprite being built. Header numbers
// are written as the low 16 or 32 bits of these values, unchecked.
struct SpriteLayout {
    int32_t Mode = 0;
    int32_t FormWord = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XOrigin = 0;
    int32_t YOrigin = 0;
    int32_t BytesPerPixel = 0;
    int32_t PatternLength = 0;
    int32_t MaskLength = 0;
    int32_t PatternRowPad = 0;
    int32_t MaskRowPad = 0;
    int32_t PatternRowLength = 0;
    int32_t MaskRowLength = 0;
    bool PatternCompressed = false;
    bool MaskCompressed = false;
    MaskType MaskKind = MaskType::Alpha;
    // How the pattern's colours are chosen where the mode cannot hold them;
    // none in Mode 64, and none for the table's colours.
    std::optional<DitherKind> Dither = std::nullopt;
};

// Every byte count of one sprite's blocks, in 64 bits: the allocation, the
// memory check and the compressor all take their figures from here.
struct SpriteSizes {
    int64_t PatternRowLength = 0;  // row pad included
    int64_t MaskRowBytes = 0;      // of a built mask row: none for the solid mask
    int64_t PatternLength = 0;     // uncompressed
    int64_t MaskLength = 0;
    // The buffers are allocated once at these sizes and never grow.
    int64_t PatternCapacity = 0;
    int64_t MaskCapacity = 0;
    // What the compressor collects the packets of the longer block in.
    int64_t ScratchBytes = 0;
};

// The sizes of a sprite of width x height pixels (the shadow's margin
// included). Throws Error when a row or a block would not fit the format's
// 32-bit lengths.
SpriteSizes PlanSpriteSizes(int64_t width, int64_t height, int32_t bytesPerPixel, MaskType maskKind);
// The same for a planned layout, which never throws.
SpriteSizes SizesOf(const SpriteLayout& layout);

struct ConversionSettings;

// Geometry, colour mode, mask kind, row lengths and origin of the sprite for
// an image of the given size. The shadow adds a margin of 4 columns and 3 rows.
// Throws Error when a block would not fit the format's 32-bit lengths.
SpriteLayout PlanSpriteLayout(int32_t imageWidth, int32_t imageHeight, const ConversionSettings& settings);

// What converting an image of this size holds at once: its pixels and both
// block buffers.
uint64_t BytesToConvert(int32_t imageWidth, int32_t imageHeight, const SpriteSizes& sizes);

// The flags byte: 0x20 alpha mask, 0x40 pattern compressed, 0x80 mask compressed.
uint8_t SpriteFlags(const SpriteLayout& layout);

}  // namespace skarvo
