#include "conversion/pattern_and_mask.h"

#include <algorithm>
#include <cstring>

namespace skarvo {
namespace {

template <ColourMode Mode, MaskType Kind>
int64_t MaskRowBytes(const SpriteLayout& layout) {
    if constexpr (Kind == MaskType::Solid) return 0;
    if constexpr (Kind == MaskType::Alpha) return layout.Width;
    return int64_t{layout.Width} * layout.BytesPerPixel + layout.MaskRowPad;
}

template <ColourMode Mode, MaskType Kind>
void BuildRows(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
               const SpriteLayout& layout, int32_t firstRow, int32_t endRow) {
    const int64_t patternRowBytes = int64_t{layout.Width} * layout.BytesPerPixel + layout.PatternRowPad;
    BlockCursor at{pattern.data() + firstRow * patternRowBytes,
                   mask.data() + firstRow * MaskRowBytes<Mode, Kind>(layout)};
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

void SetBlockLengths(SpriteLayout& layout) {
    const int64_t patternRowBytes = int64_t{layout.Width} * layout.BytesPerPixel + layout.PatternRowPad;
    int64_t maskRowBytes = 0;
    switch (layout.MaskKind) {
        case MaskType::Bitmask: maskRowBytes = patternRowBytes; break;
        case MaskType::Alpha: maskRowBytes = layout.Width; break;
        case MaskType::Solid: break;
    }
    layout.PatternLength = static_cast<int32_t>(patternRowBytes * layout.Height);
    layout.MaskLength = static_cast<int32_t>(maskRowBytes * layout.Height);
}

void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout) {
    BuildPatternAndMaskRows(image, pattern, mask, layout, 0, layout.Height);
    SetBlockLengths(layout);
}

}  // namespace skarvo
