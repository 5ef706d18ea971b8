#pragma once

#include <cstdint>

#include "base/error.h"
#include "conversion/conversion_settings.h"

namespace skarvo {

// Settings that no image can be converted with: the fault is in the
// settings, not in any file.
class SettingsError : public Error {
public:
    using Error::Error;
};

// Throws SettingsError for settings that no image can be converted with,
// before anything is decoded: the shadow needs the alpha mask, a frame at
// least one pixel each way, and leaving out empty frames a frame size.
void CheckSettings(const ConversionSettings& settings);

// The rule for a frame's size, wherever one is given: at least one pixel
// each way. Throws SettingsError.
void CheckFrameSize(int32_t width, int32_t height);

}  // namespace skarvo
