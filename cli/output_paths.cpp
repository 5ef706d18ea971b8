#include "cli/output_paths.h"

#include <set>

#include "job/sprite_names.h"

namespace skarvo::cli {

std::vector<std::string> ConvertOutputPaths(const std::vector<std::string>& images,
                                            const ConversionSettings& settings) {
    std::set<std::string> outputs;
    for (const std::string& image : images) {
        const SpriteNames names = NameSprite(image, settings);
        outputs.insert(names.OutputPath);
        if (!names.HeaderPath.empty()) outputs.insert(names.HeaderPath);
        // A sheet's frame files lie beside its first one.
        if (CutsFrames(settings)) outputs.insert(FramePathFor(image, settings, 0));
    }
    return {outputs.begin(), outputs.end()};
}

std::vector<std::string> DecodeOutputPaths(const std::vector<std::string>& args) {
    // A sprite's own name with ".png", or the value of -o in any of its spellings.
    std::set<std::string> outputs;
    for (const std::string& arg : args) {
        outputs.insert(arg);
        outputs.insert(arg + ".png");
        if (const auto equals = arg.find('='); equals != std::string::npos) outputs.insert(arg.substr(equals + 1));
        if (arg.starts_with("-o")) outputs.insert(arg.substr(2));
    }
    return {outputs.begin(), outputs.end()};
}

}  // namespace skarvo::cli
