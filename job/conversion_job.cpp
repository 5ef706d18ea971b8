#include "job/conversion_job.h"

#include "base/error.h"
#include "conversion/check_settings.h"
#include "conversion/compress_blocks.h"
#include "conversion/decode_and_build.h"
#include "conversion/drop_shadow.h"
#include "job/sprite_names.h"
#include "job/write_sprite_file.h"

namespace skarvo {

void ConvertFile(const std::string& inputPath, const ConversionSettings& settings, ConversionThreads threads) {
    Sprite sprite;
    try {
        CheckSettings(settings);
        BuiltBlocks built = DecodeAndBuild(inputPath, settings, threads);
        sprite = std::move(built.Blocks);
        if (settings.ShadowEnabled) AddShadow(sprite.Mask, sprite.Layout);
        CompressBlocks(sprite, settings.RLECompression, std::move(built.SpentImage));
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }
    const SpriteNames names = NameSprite(inputPath, settings);
    WriteSpriteFile(names.OutputPath, sprite, names.LabelName, settings.BinaryOutput);
}

}  // namespace skarvo
