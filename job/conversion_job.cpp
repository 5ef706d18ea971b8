#include "job/conversion_job.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "base/error.h"
#include "conversion/block_builder.h"
#include "conversion/check_settings.h"
#include "conversion/sprite_builder.h"
#include "image/load_rgba_image.h"
#include "job/conversion_plan.h"
#include "job/sprite_files.h"

namespace skarvo {
namespace {

bool NameTaken(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The image made one sprite: decoded with its pattern and mask built beside
// the decoder where the plan says so, then shadowed, compressed and written.
ConvertedFiles ConvertImage(const std::string& inputPath, ImageFile& file, const ConversionPlan& plan,
                            const ConversionSettings& settings, const BatchShare& batch, const Limits& limits) {
    RgbaImage image = file.AllocateImage();
    Sprite sprite;
    std::optional<RleStream> patternBegun;
    {
        BlockBuilder builder(plan.Layout, image, plan.Helper, batch.Spare, settings.RLECompression, limits);
        file.DecodeInto(image, builder);
        sprite = builder.Finish();
        patternBegun = builder.TakePatternCompression();
    }
    ShadowAndCompress(sprite, settings, std::move(image), std::move(patternBegun));
    // The files are written only now, complete, and never over the image.
    SpriteFiles files(inputPath, settings, plan.Names, batch.Temporaries);
    files.Add(sprite);
    return {files.Commit(), {}};
}

// Each frame of the sheet made a sprite by the same steps, one at a time
// once the sheet is decoded, and all of them written together.
ConvertedFiles ConvertSheet(const std::string& inputPath, ImageFile& file, const ConversionPlan& plan,
                            const ConversionSettings& settings, TemporaryFiles* temporaries, const Limits& limits) {
    RgbaImage sheet = file.AllocateImage();
    NoDecodeProgress nobody;
    file.DecodeInto(sheet, nobody);
    const FrameGrid& grid = *plan.Frames;
    std::optional<SpriteFiles> files;
    std::vector<std::string> stale;
    for (int64_t frame = 0; frame < grid.Count(); ++frame) {
        RgbaImage image = CutFrame(sheet, grid, frame);
        if (settings.SkipEmptyFrames && IsFullyTransparent(image)) {
            // Only binary output has a file per frame that a later run can leave behind.
            if (FormatOf(settings) == OutputFormat::Binary) {
                std::string path = FramePathFor(inputPath, settings, frame);
                if (NameTaken(path)) stale.push_back(std::move(path));
            }
            continue;
        }
        const Sprite sprite = BuildSprite(std::move(image), plan.Layout, settings, limits);
        // Opened only now, so that a sheet refused on the way leaves nothing behind.
        if (!files) files.emplace(inputPath, settings, plan.Names, temporaries);
        files->Add(sprite, frame);
    }
    if (!files) throw Error("every frame is fully transparent; nothing was written");
    return {files->Commit(), std::move(stale)};
}

}  // namespace

ConvertedFiles ConvertFile(const std::string& inputPath, const ConversionSettings& settings, const BatchShare& batch,
                           const Limits& limits) {
    return ConvertFile(inputPath, NameSprite(inputPath, settings), settings, batch, limits);
}

ConvertedFiles ConvertFile(const std::string& inputPath, const SpriteNames& names, const ConversionSettings& settings,
                           const BatchShare& batch, const Limits& limits) {
    std::optional<MemoryBudget> ownMemory;
    MemoryBudget& memory = batch.Memory != nullptr ? *batch.Memory : ownMemory.emplace(limits);
    try {
        CheckSettings(settings);
        const std::unique_ptr<ImageFile> file = OpenImageFile(inputPath, limits);
        const ConversionPlan plan =
            PlanConversion(names, settings, file->Width(), file->Height(), batch, memory, limits);
        if (plan.Frames) return ConvertSheet(inputPath, *file, plan, settings, batch.Temporaries, limits);
        return ConvertImage(inputPath, *file, plan, settings, batch, limits);
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }
}

}  // namespace skarvo
