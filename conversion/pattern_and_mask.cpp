#include "conversion/pattern_and_mask.h"

#include <algorithm>
#include <cstring>

namespace skarvo {
namespace {

template <ColourMode Mode, MaskType Kind>
void BuildBlocks(const RgbaImage& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                 SpriteLayout& layout) {
    BlockCursor at{pattern.data(), mask.data()};
    const int32_t imageWidth = std::min(image.Width(), layout.Width);
    for (int32_t y = 0; y < layout.Height; ++y) {
        int32_t x = 0;
        if (y < image.Height()) {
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
    layout.PatternLength = static_cast<int32_t>(at.Pattern - pattern.data());
    layout.MaskLength = static_cast<int32_t>(at.Mask - mask.data());
}

template <ColourMode Mode>
void BuildForMode(const RgbaImage& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                  SpriteLayout& layout) {
    switch (layout.MaskKind) {
        case MaskType::Bitmask: return BuildBlocks<Mode, MaskType::Bitmask>(image, pattern, mask, layout);
        case MaskType::Alpha: return BuildBlocks<Mode, MaskType::Alpha>(image, pattern, mask, layout);
        case MaskType::Solid: return BuildBlocks<Mode, MaskType::Solid>(image, pattern, mask, layout);
    }
}

}  // namespace

void BuildPatternAndMask(const RgbaImage& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout) {
    switch (layout.BytesPerPixel) {
        case 1: return BuildForMode<ColourMode::Mode16>(image, pattern, mask, layout);
        case 2: return BuildForMode<ColourMode::Mode32>(image, pattern, mask, layout);
        default: return BuildForMode<ColourMode::Mode64>(image, pattern, mask, layout);
    }
}

}  // namespace skarvo
