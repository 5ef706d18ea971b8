/*
 * Applies the settings rules one after another and throws at the first one broken.
 */
#include "conversion/check_settings.h"

#include "base/text_format.h"

namespace skarvo {

void CheckFrameSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        throw SettingsError("a frame must be at least 1 x 1 pixels, not " + SizeText(width, height));
    }
}

void CheckSettings(const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw SettingsError("the shadow needs the alpha mask");
    }
    // A width of 16 with a height of 0 counts as cutting and is refused here; 0 x 0 skips the
    // check.
    if (CutsFrames(settings)) CheckFrameSize(settings.FrameWidth, settings.FrameHeight);
    if (settings.SkipEmptyFrames && !CutsFrames(settings))
        throw SettingsError("leaving out empty frames needs a frame size");
}

}  // namespace skarvo
