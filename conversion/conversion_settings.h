#pragma once

#include <string>

#include "sprite_format/colour_mode.h"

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

// The threads one conversion may use: a large image is decoded on one while
// the other builds the sprite from the rows decoded so far. A batch that
// already keeps every core busy with other files gives each file one.
enum class ConversionThreads { One, Two };

}  // namespace skarvo
