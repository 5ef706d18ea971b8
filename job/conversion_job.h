#pragma once

#include <string>

#include "conversion/conversion_settings.h"
#include "job/sprite_names.h"

namespace skarvo {

// Converts one image file into a sprite file next to it. Throws Error or
// std::bad_alloc; keeps no state between calls.
void ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                 ConversionThreads threads = ConversionThreads::Two);

}  // namespace skarvo
