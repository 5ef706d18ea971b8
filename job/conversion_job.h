#pragma once

#include <string>

#include "conversion/conversion_settings.h"

namespace skarvo {

// The file a conversion of inputPath writes: the input path without its
// extension, then "_" or ".", then "spr" or "asm".
std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings);

// Converts one image file into a sprite file next to it. Throws Error or
// std::bad_alloc; keeps no state between calls.
void ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                 ConversionThreads threads = ConversionThreads::Two);

}  // namespace skarvo
