#pragma once

#include <cstdint>
#include <optional>

namespace skarvo {

enum class ColourMode : uint8_t { Mode16, Mode32, Mode64 };

// The numeric values are fixed by the sprite format.
enum class MaskType : uint8_t { Bitmask = 0, Alpha = 1, Solid = 2 };

// Bytes per pixel, mode number and form word of a colour mode.
struct ColourModeInfo {
    int32_t BytesPerPixel;
    int32_t Mode;
    int32_t FormWord;
};
ColourModeInfo DescribeColourMode(ColourMode mode);
// The colour mode whose form word this is; none for an unknown word.
std::optional<ColourMode> ColourModeFromFormWord(uint32_t formWord);

// Zero bytes that pad an uncompressed pattern or bitmask row of rowBytes
// bytes to a multiple of 4.
inline constexpr int64_t RowPadFor(int64_t rowBytes) { return (4 - (rowBytes & 3)) & 3; }

}  // namespace skarvo
