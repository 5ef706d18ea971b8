#include "conversion/check_settings.h"

#include <string>

namespace skarvo {

void CheckSettings(const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw SettingsError("the shadow needs the alpha mask");
    }
    if (CutsFrames(settings) && (settings.FrameWidth < 1 || settings.FrameHeight < 1)) {
        throw SettingsError("a frame must be at least 1 x 1 pixels, not " + std::to_string(settings.FrameWidth) +
                            " x " + std::to_string(settings.FrameHeight));
    }
    if (settings.SkipEmptyFrames && !CutsFrames(settings))
        throw SettingsError("leaving out empty frames needs a frame size");
}

}  // namespace skarvo
