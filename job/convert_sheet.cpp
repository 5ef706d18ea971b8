/*
 * Turns a sheet into one sprite per frame, holding a single cut frame at a time beside the decoded
 * sheet. Settings and names are checked before the decode; then each frame is cut, tested for
 * emptiness, built and handed to SpriteFiles, whose Commit after the loop gives the files their
 * names. An Error on the way leaves through the one catch, which adds the input path.
 */
#include "job/convert_sheet.h"

#include <sys/stat.h>

#include <optional>

#include "base/error.h"
#include "conversion/check_settings.h"
#include "conversion/sprite_builder.h"
#include "conversion/sprite_sheet.h"
#include "job/sprite_files.h"
#include "job/sprite_names.h"

namespace skarvo {
namespace {

// lstat looks at the link itself, so a link whose target is gone still counts as taken.
bool NameTaken(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

ConvertedFiles ConvertSheet(const std::string& inputPath, const ConversionSettings& settings, MemoryBudget& memory,
                            TemporaryFiles* temporaries) {
    try {
        CheckSettings(settings);
        const SpriteNames names = NameSprite(inputPath, settings);
        CheckSpriteNames(names, settings);
        const DecodedSheet sheet = DecodeSheet(inputPath, settings, memory);
        std::optional<SpriteFiles> files;
        std::vector<std::string> stale;
        for (int64_t frame = 0; frame < sheet.Grid.Count(); ++frame) {
            RgbaImage image = CutFrame(sheet.Image, sheet.Grid, frame);
            // Must come before BuildSprite, which is given the pixels by move.
            if (settings.SkipEmptyFrames && IsFullyTransparent(image)) {
                // Only binary output has a file per frame that a later run can leave behind.
                if (FormatOf(settings) == OutputFormat::Binary) {
                    std::string path = FramePathFor(inputPath, settings, frame);
                    if (NameTaken(path)) stale.push_back(std::move(path));
                }
                continue;
            }
            const Sprite sprite = BuildSprite(std::move(image), settings);
            // Opened only now, so that a sheet refused on the way leaves nothing behind.
            if (!files) files.emplace(inputPath, settings, names, temporaries);
            files->Add(sprite, frame);
        }
        // files is still unset here only if the loop skipped each frame.
        if (!files) throw Error("every frame is fully transparent; nothing was written");
        return {files->Commit(), std::move(stale)};
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }
}

}  // namespace skarvo
