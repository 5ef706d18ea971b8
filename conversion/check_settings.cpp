#include "conversion/check_settings.h"

#include "base/error.h"

namespace skarvo {

void CheckSettings(const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw Error("the shadow needs the alpha mask");
    }
}

}  // namespace skarvo
