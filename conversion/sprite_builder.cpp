#include "conversion/sprite_builder.h"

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
    sprite.Pattern.resize(paddedPixels * bytesPerPixel);
    sprite.Mask.resize(layout.MaskKind == MaskType::Bitmask ? paddedPixels * bytesPerPixel : paddedPixels + 16);
}

void CompressBlocks(Sprite& sprite, bool rleCompression) {
    SpriteLayout& layout = sprite.Layout;
    layout.PatternCompressed = CompressRLE(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, rleCompression);
    if (layout.PatternCompressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
    if (layout.MaskKind == MaskType::Solid) {
        layout.MaskCompressed = false;
        return;
    }
    const int32_t maskItemSize = layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
    layout.MaskCompressed = CompressRLE(sprite.Mask, layout.MaskLength, maskItemSize, rleCompression);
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
    image = RgbaImage();  // its memory goes back before compression takes more
    if (settings.ShadowEnabled) {
        AddShadow(sprite.Mask, sprite.Layout);
    }
    CompressBlocks(sprite, settings.RLECompression);
    return sprite;
}

}  // namespace skarvo
