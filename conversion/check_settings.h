#pragma once

#include "conversion/conversion_settings.h"

namespace skarvo {

// Throws Error for settings that no image can be converted with, before
// anything is decoded: the shadow needs the alpha mask, a frame at least one
// pixel each way, and leaving out empty frames a frame size.
void CheckSettings(const ConversionSettings& settings);

}  // namespace skarvo
