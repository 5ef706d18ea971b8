#include "job/conversion_job.h"

#include "conversion/concurrent_sprite_builder.h"
#include "base/error.h"
#include "job/lower_case_utf8.h"
#include "job/path_names.h"
#include "conversion/sprite_builder.h"
#include "image/load_rgba_image.h"
#include "output/output_file.h"
#include "output/sprite_writer.h"

namespace skarvo {

std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings) {
    return StripExtension(inputPath) + (settings.UnderscoreSeparator ? "_" : ".") +
           (settings.BinaryOutput ? "spr" : "asm");
}

namespace {

Sprite DecodeAndBuildSprite(const std::string& inputPath, const ConversionSettings& settings,
                            ConversionThreads threads) {
    if (threads == ConversionThreads::One) {
        return BuildSprite(LoadRgbaImage(inputPath), settings);
    }
    ConcurrentSpriteBuilder builder(settings);
    RgbaImage image = LoadRgbaImage(inputPath, builder);
    return builder.Finish(std::move(image));
}

}  // namespace

void ConvertFile(const std::string& inputPath, const ConversionSettings& settings, ConversionThreads threads) {
    Sprite sprite;
    try {
        sprite = DecodeAndBuildSprite(inputPath, settings, threads);
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }

    const std::string baseName = FileNamePart(StripExtension(inputPath));
    const std::string labelName = settings.SpriteName.empty() ? LowerCaseUtf8(baseName) : settings.SpriteName;

    OutputFile file(OutputPathFor(inputPath, settings));
    OutputStream stream(file);
    WriteSprite(stream, sprite, labelName, settings.BinaryOutput);
    file.Commit();
}

}  // namespace skarvo
