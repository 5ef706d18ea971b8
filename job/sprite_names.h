#pragma once

#include <string>

#include "conversion/conversion_settings.h"

namespace skarvo {

// The file a conversion of inputPath writes: the input path without its
// extension, then "_" or ".", then "spr" or "asm".
std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings);

// The output path, and the label name of the assembler output: SpriteName as
// typed, or else the input file's name without its extension, lower-cased.
struct SpriteNames {
    std::string OutputPath;
    std::string LabelName;
};
SpriteNames NameSprite(const std::string& inputPath, const ConversionSettings& settings);

}  // namespace skarvo
