#pragma once

#include <cstdint>

namespace skarvo {

enum class ColourMode : uint8_t { Mode16, Mode32, Mode64 };

// The numeric values are fixed by the sprite format.
enum class MaskType : uint8_t { Bitmask = 0, Alpha = 1, Solid = 2 };

// The flag bits of a sprite file's header.
inline constexpr uint8_t AlphaMaskFlag = 0x20;
inline constexpr uint8_t PatternCompressedFlag = 0x40;
inline constexpr uint8_t MaskCompressedFlag = 0x80;

// Zero bytes that pad a row of rowBytes bytes to a multiple of 4.
inline constexpr int64_t RowPadFor(int64_t rowBytes) { return (4 - (rowBytes & 3)) & 3; }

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
};

struct ConversionSettings;

// Geometry, colour mode, mask kind, row lengths and origin of the sprite for
// an image of the given size. The shadow adds a margin of 4 columns and 3 rows.
// Throws ConversionError when a block would not fit the format's 32-bit lengths.
SpriteLayout PlanSpriteLayout(int32_t imageWidth, int32_t imageHeight, const ConversionSettings& settings);

// Bytes per pixel, mode number and form word of a colour mode.
struct ColourModeInfo {
    int32_t BytesPerPixel;
    int32_t Mode;
    int32_t FormWord;
};
ColourModeInfo DescribeColourMode(ColourMode mode);
// The colour mode whose form word this is; false for an unknown word.
bool ColourModeFromFormWord(int32_t formWord, ColourMode& mode);

// The flags byte: 0x20 alpha mask, 0x40 pattern compressed, 0x80 mask compressed.
uint8_t SpriteFlags(const SpriteLayout& layout);

}  // namespace skarvo
