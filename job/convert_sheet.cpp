#include "job/convert_sheet.h"

#include <optional>

#include "base/error.h"
#include "conversion/check_settings.h"
#include "conversion/sprite_builder.h"
#include "conversion/sprite_sheet.h"
#include "job/sprite_files.h"
#include "job/sprite_names.h"

namespace skarvo {

std::vector<std::string> ConvertSheet(const std::string& inputPath, const ConversionSettings& settings,
                                      MemoryBudget& memory) {
    try {
        CheckSettings(settings);
        const SpriteNames names = NameSprite(inputPath, settings);
        CheckSpriteNames(names, settings);
        const DecodedSheet sheet = DecodeSheet(inputPath, settings, memory);
        std::optional<SpriteFiles> files;
        for (int64_t frame = 0; frame < sheet.Grid.Count(); ++frame) {
            RgbaImage image = CutFrame(sheet.Image, sheet.Grid, frame);
            if (settings.SkipEmptyFrames && IsFullyTransparent(image)) continue;
            const Sprite sprite = BuildSprite(std::move(image), settings);
            // Opened only now, so that a sheet refused on the way leaves nothing behind.
            if (!files) files.emplace(inputPath, settings, names);
            files->Add(sprite, frame);
        }
        if (!files) throw Error("every frame is fully transparent; nothing was written");
        return files->Commit();
    } catch (const Error& error) {
        throw error.WithPath(inputPath);
    }
}

}  // namespace skarvo
