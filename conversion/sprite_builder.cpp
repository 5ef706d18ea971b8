#include "conversion/sprite_builder.h"

#include <algorithm>

#include "conversion/conversion_error.h"
#include "conversion/drop_shadow.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/rle_compression.h"

namespace skarvo {
namespace {

// Both buffers are allocated zero-filled at their final capacity;
// compression only ever shortens a block in place.
void AllocateBlocks(Sprite& sprite) {
    const SpriteLayout& layout = sprite.Layout;
    const auto paddedPixels =
        static_cast<std::size_t>(int64_t{layout.Width} + 3) * static_cast<std::size_t>(layout.Height);
    const auto bytesPerPixel = static_cast<std::size_t>(layout.BytesPerPixel);
    sprite.Pattern = BlockBuffer(paddedPixels * bytesPerPixel);
    sprite.Mask = BlockBuffer(layout.MaskKind == MaskType::Bitmask ? paddedPixels * bytesPerPixel : paddedPixels + 16);
}

void CompressBlocks(Sprite& sprite, bool rleCompression, std::span<uint8_t> scratch) {
    SpriteLayout& layout = sprite.Layout;
    layout.PatternCompressed =
        CompressRLE(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, rleCompression, scratch);
    if (layout.PatternCompressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
    if (layout.MaskKind == MaskType::Solid) {
        layout.MaskCompressed = false;
        return;
    }
    const int32_t maskItemSize = layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
    layout.MaskCompressed = CompressRLE(sprite.Mask, layout.MaskLength, maskItemSize, rleCompression, scratch);
    if (layout.MaskCompressed) {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = NoRows;
    }
}

}  // namespace

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw ConversionError("the shadow needs the alpha mask");
    }
    Sprite sprite;
    sprite.Layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    AllocateBlocks(sprite);
    BuildPatternAndMask(image, sprite.Pattern, sprite.Mask, sprite.Layout);
    // The image is not read again. Compression collects its packets in the
    // image's memory, which is in place already, where that is large enough
    // for both blocks; otherwise the memory goes back before compression takes more.
    std::span<uint8_t> scratch(image.Data(), image.ByteCount());
    if (scratch.size() < RleScratchBytes(std::max(sprite.Layout.PatternLength, sprite.Layout.MaskLength))) {
        image = RgbaImage();
        scratch = {};
    }
    if (settings.ShadowEnabled) {
        AddShadow(sprite.Mask, sprite.Layout);
    }
    CompressBlocks(sprite, settings.RLECompression, scratch);
    return sprite;
}

}  // namespace skarvo
