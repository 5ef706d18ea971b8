#include "conversion/pattern_and_mask.h"

#include <algorithm>
#include <cstring>

namespace skarvo {
namespace {

template <ColourMode Mode, MaskType Kind>
void BuildRows(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
               const SpriteLayout& layout, int32_t firstRow, int32_t endRow) {
    BlockCursor at{pattern.data() + int64_t{firstRow} * layout.PatternRowLength,
                   mask.data() + int64_t{firstRow} * MaskRowBytes(layout)};
    const int32_t imageWidth = std::min(image.Width, layout.Width);
    for (int32_t y = firstRow; y < endRow; ++y) {
        int32_t x = 0;
        if (y < image.Height) {
            const uint8_t* pixel = image.Row(y);
            for (; x < imageWidth; ++x, pixel += 4) {
                EncodePixel<Mode, Kind>(at, pixel[0], pixel[1], pixel[2], pixel[3]);
            }
        }
        // The shadow's margin: transparent black.
        for (; x < layout.Width; ++x) {
            EncodePixel<Mode, Kind>(at, 0, 0, 0, 0);
        }
        std::memset(at.Pattern, 0, static_cast<std::size_t>(layout.PatternRowPad));
        at.Pattern += layout.PatternRowPad;
        std::memset(at.Mask, 0, static_cast<std::size_t>(layout.MaskRowPad));
        at.Mask += layout.MaskRowPad;
    }
}

template <ColourMode Mode>
void BuildRowsForMode(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                      const SpriteLayout& layout, int32_t firstRow, int32_t endRow) {
    switch (layout.MaskKind) {
        case MaskType::Bitmask:
            return BuildRows<Mode, MaskType::Bitmask>(image, pattern, mask, layout, firstRow, endRow);
        case MaskType::Alpha: return BuildRows<Mode, MaskType::Alpha>(image, pattern, mask, layout, firstRow, endRow);
        case MaskType::Solid: return BuildRows<Mode, MaskType::Solid>(image, pattern, mask, layout, firstRow, endRow);
    }
}

}  // namespace

void BuildPatternAndMaskRows(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                             const SpriteLayout& layout, int32_t firstRow, int32_t endRow) {
    switch (layout.BytesPerPixel) {
        case 1: return BuildRowsForMode<ColourMode::Mode16>(image, pattern, mask, layout, firstRow, endRow);
        case 2: return BuildRowsForMode<ColourMode::Mode32>(image, pattern, mask, layout, firstRow, endRow);
        default: return BuildRowsForMode<ColourMode::Mode64>(image, pattern, mask, layout, firstRow, endRow);
    }
}

int32_t MaskRowBytes(const SpriteLayout& layout) {
    return layout.MaskKind == MaskType::Solid ? 0 : layout.MaskRowLength;
}

void SetBlockLengths(SpriteLayout& layout) {
    layout.PatternLength = layout.Height * layout.PatternRowLength;
    layout.MaskLength = layout.Height * MaskRowBytes(layout);
}

void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout) {
    BuildPatternAndMaskRows(image, pattern, mask, layout, 0, layout.Height);
    SetBlockLengths(layout);
}

}  // namespace skarvo
