/*
 * Predicts the names of a conversion's files through the same NameSprite and FramePathFor that the
 * conversion uses. Only binary output cut into frames needs the image opened, as its file count
 * depends on the grid.
 */
#include "job/output_paths.h"

#include "conversion/sprite_sheet.h"
#include "image/load_rgba_image.h"
#include "job/sprite_names.h"

namespace skarvo {

std::vector<std::string> OutputPathsFor(const std::string& inputPath, const ConversionSettings& settings,
                                        const Limits& limits) {
    SpriteNames names = NameSprite(inputPath, settings);
    // Header first, the order in which SpriteFiles::Commit returns them.
    if (FormatOf(settings) == OutputFormat::C) return {std::move(names.HeaderPath), std::move(names.OutputPath)};
    if (FormatOf(settings) != OutputFormat::Binary || !CutsFrames(settings)) return {std::move(names.OutputPath)};
    const auto image = OpenImageFile(inputPath, limits);
    const FrameGrid grid =
        PlanFrameGrid(image->Width(), image->Height(), settings.FrameWidth, settings.FrameHeight, limits);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(grid.Count()));
    for (int64_t frame = 0; frame < grid.Count(); ++frame) paths.push_back(FramePathFor(inputPath, settings, frame));
    return paths;
}

}  // namespace skarvo
