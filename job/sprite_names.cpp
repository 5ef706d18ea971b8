#include "job/sprite_names.h"

#include "job/lower_case_utf8.h"
#include "job/path_names.h"

namespace skarvo {

std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings) {
    return StripExtension(inputPath) + (settings.UnderscoreSeparator ? "_" : ".") +
           (settings.BinaryOutput ? "spr" : "asm");
}

SpriteNames NameSprite(const std::string& inputPath, const ConversionSettings& settings) {
    SpriteNames names;
    names.OutputPath = OutputPathFor(inputPath, settings);
    names.LabelName =
        settings.SpriteName.empty() ? LowerCaseUtf8(FileNamePart(StripExtension(inputPath))) : settings.SpriteName;
    return names;
}

}  // namespace skarvo
