#include "conversion/sprite_builder.h"

#include "conversion/check_settings.h"
#include "conversion/compress_blocks.h"
#include "conversion/drop_shadow.h"
#include "conversion/pattern_and_mask.h"

namespace skarvo {

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings) {
    CheckSettings(settings);
    Sprite sprite = AllocateSprite(PlanSpriteLayout(image.Width(), image.Height(), settings));
    BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
    if (settings.ShadowEnabled) AddShadow(sprite.Mask, sprite.Layout);
    CompressBlocks(sprite, settings.RLECompression, std::move(image));
    return sprite;
}

}  // namespace skarvo
