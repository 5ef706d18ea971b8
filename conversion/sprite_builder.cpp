#include "conversion/sprite_builder.h"

#include "conversion/block_builder.h"
#include "conversion/check_settings.h"
#include "conversion/compress_blocks.h"
#include "conversion/drop_shadow.h"
#include "conversion/sprite_layout.h"

namespace skarvo {

void ShadowAndCompress(Sprite& sprite, const ConversionSettings& settings, RgbaImage spentImage,
                       std::optional<RleStream> patternBegun) {
    if (settings.ShadowEnabled) AddShadow(sprite.Mask, sprite.Layout);
    CompressBlocks(sprite, settings.RLECompression, std::move(spentImage), std::move(patternBegun));
}

Sprite BuildSprite(RgbaImage image, const SpriteLayout& layout, const ConversionSettings& settings) {
    Sprite sprite = BlockBuilder(layout, image, SecondThread::None, nullptr, false, Limits{}).Finish();
    ShadowAndCompress(sprite, settings, std::move(image));
    return sprite;
}

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings) {
    CheckSettings(settings);
    const SpriteLayout layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    return BuildSprite(std::move(image), layout, settings);
}

}  // namespace skarvo
