#include "job/conversion_job.h"

#include <optional>

#include "base/error.h"
#include "conversion/check_settings.h"
#include "conversion/compress_blocks.h"
#include "conversion/decode_and_build.h"
#include "conversion/drop_shadow.h"
#include "job/convert_sheet.h"
#include "job/sprite_files.h"
#include "job/sprite_names.h"

namespace skarvo {
namespace {

// Writes the finished sprite to the files the names give; the files appear
// only once they are complete, and never over sourcePath, the image it was
// made from. Returns the files written.
std::vector<std::string> WriteSpriteFile(const SpriteNames& names, const Sprite& sprite,
                                         const ConversionSettings& settings, const std::string& sourcePath,
                                         TemporaryFiles* temporaries) {
    SpriteFiles files(sourcePath, settings, names, temporaries);
    files.Add(sprite);
    return files.Commit();
}

}  // namespace

ConvertedFiles ConvertFile(const std::string& inputPath, const ConversionSettings& settings, ConversionThreads threads,
                           MemoryBudget* batchMemory, TemporaryFiles* temporaries) {
    std::optional<MemoryBudget> ownMemory;
    MemoryBudget& memory = batchMemory != nullptr ? *batchMemory : ownMemory.emplace();
    if (CutsFrames(settings)) return ConvertSheet(inputPath, settings, memory, temporaries);
    Sprite sprite;
    SpriteNames names;
    MemoryBudget::Reservation held;
    try {
        CheckSettings(settings);
        // Named first, so that a label the assembler would misread is refused
        // before anything is decoded.
        names = NameSprite(inputPath, settings);
        CheckSpriteNames(names, settings);
        BuiltBlocks built = DecodeAndBuild(inputPath, settings, threads, memory);
        held = std::move(built.Memory);
        sprite = std::move(built.Blocks);
        if (settings.ShadowEnabled) AddShadow(sprite.Mask, sprite.Layout);
        CompressBlocks(sprite, settings.RLECompression, std::move(built.SpentImage));
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }
    return {WriteSpriteFile(names, sprite, settings, inputPath, temporaries), {}};
}

}  // namespace skarvo
