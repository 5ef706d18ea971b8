#include "conversion/sprite_builder.h"

#include <span>

#include "conversion/block_builder.h"
#include "conversion/check_settings.h"
#include "conversion/drop_shadow.h"
#include "conversion/rle_compression.h"
#include "conversion/sprite_layout.h"

namespace skarvo {

namespace {

// CompressRLE on the pattern, then on the mask (none for the solid mask),
// each replaced only where that pays, and the layout updated to match.
// The decoded image is not read any more: its memory, where large enough,
// holds the packets, so that compression takes no more memory at its peak
// than building did; otherwise it is released first. The pattern's
// compression may have begun while it was built, collecting its packets in
// the same memory.
void CompressBlocks(Sprite& sprite, bool rleCompression, RgbaImage spentImage, std::optional<RleStream> patternBegun) {
    if (!rleCompression) return;
    SpriteLayout& layout = sprite.Layout;
    std::span<uint8_t> scratch(spentImage.Data(), spentImage.ByteCount());
    if (scratch.size() < static_cast<std::size_t>(SizesOf(layout).ScratchBytes)) {
        spentImage = RgbaImage();
        scratch = {};
    }

    if (!patternBegun) patternBegun.emplace(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, scratch);
    layout.PatternCompressed = patternBegun->Finish(layout.PatternLength);
    if (layout.PatternCompressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
    if (layout.MaskKind == MaskType::Solid) return;
    const int32_t maskItemSize = layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
    layout.MaskCompressed = CompressRLE(sprite.Mask, layout.MaskLength, maskItemSize, true, scratch);
    if (layout.MaskCompressed) {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = NoRows;
    }
}

}  // namespace

void ShadowAndCompress(Sprite& sprite, const ConversionSettings& settings, RgbaImage spentImage,
                       std::optional<RleStream> patternBegun) {
    if (settings.ShadowEnabled) AddShadow(sprite.Mask, sprite.Layout);
    CompressBlocks(sprite, settings.RLECompression, std::move(spentImage), std::move(patternBegun));
}

Sprite BuildSprite(RgbaImage image, const SpriteLayout& layout, const ConversionSettings& settings,
                   const Limits& limits) {
    Sprite sprite = BlockBuilder(layout, image, SecondThread::None, nullptr, false, limits).Finish();
    ShadowAndCompress(sprite, settings, std::move(image));
    return sprite;
}

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings, const Limits& limits) {
    CheckSettings(settings);
    const SpriteLayout layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    return BuildSprite(std::move(image), layout, settings, limits);
}

}  // namespace skarvo
