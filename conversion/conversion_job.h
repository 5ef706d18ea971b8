#pragma once

#include <string>

#include "conversion/sprite_layout.h"

namespace skarvo {

// The option values of one conversion, as the window's controls stand when
// Convert is pressed (or as the command line gives them).
struct ConversionSettings {
    ColourMode ColourChoice = ColourMode::Mode32;
    MaskType MaskChoice = MaskType::Alpha;
    bool BinaryOutput = true;
    bool UnderscoreSeparator = false;
    bool RLECompression = true;
    bool ShadowEnabled = false;
    std::string SpriteName;
    std::string XOriginText = "0";
    std::string YOriginText = "0";
};

// The file a conversion of inputPath writes: the input path without its
// extension, then "_" or ".", then "spr" or "asm".
std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings);

// The threads one conversion may use: a large image is decoded on one while
// the other builds the sprite from the rows decoded so far. A batch that
// already keeps every core busy with other files gives each file one.
enum class ConversionThreads { One, Two };

// Converts one image file into a sprite file next to it. Throws ImageError,
// ConversionError or std::bad_alloc; keeps no state between calls.
void ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                 ConversionThreads threads = ConversionThreads::Two);

}  // namespace skarvo
