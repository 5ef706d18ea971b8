#include "conversion/sprite_layout.h"

#include <limits>
#include <string>

#include "base/error.h"
#include "conversion/conversion_settings.h"
#include "conversion/parse_int32.h"

namespace skarvo {

namespace {

constexpr int32_t ShadowColumns = 4;
constexpr int32_t ShadowRows = 3;

int32_t CheckedBlockLength(int64_t length) {
    if (length > std::numeric_limits<int32_t>::max()) {
        throw Error("the image is too large for a sprite: a block of " + std::to_string(length) +
                              " bytes exceeds the format's 32-bit lengths");
    }
    return static_cast<int32_t>(length);
}

}  // namespace

SpriteLayout PlanSpriteLayout(int32_t imageWidth, int32_t imageHeight, const ConversionSettings& settings) {
    SpriteLayout layout;
    layout.Width = imageWidth;
    layout.Height = imageHeight;
    if (settings.ShadowEnabled) {
        layout.Width += ShadowColumns;
        layout.Height += ShadowRows;
    }

    const ColourModeInfo mode = DescribeColourMode(settings.ColourChoice);
    layout.BytesPerPixel = mode.BytesPerPixel;
    layout.Mode = mode.Mode;
    layout.FormWord = mode.FormWord;

    const int64_t pixelBytes = int64_t{layout.Width} * layout.BytesPerPixel;
    layout.PatternRowPad = static_cast<int32_t>(RowPadFor(pixelBytes));
    layout.PatternRowLength = CheckedBlockLength(pixelBytes + layout.PatternRowPad);

    layout.MaskKind = settings.MaskChoice;
    if (layout.MaskKind == MaskType::Bitmask) {
        layout.MaskRowPad = layout.PatternRowPad;
        layout.MaskRowLength = layout.PatternRowLength;
    } else {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = layout.Width;
    }
    CheckedBlockLength(int64_t{layout.Height} * layout.PatternRowLength);

    // Origin: a field that does not parse, or reads -1, means the image's
    // centre. When the x text fails, the y text is not read at all.
    layout.XOrigin = -1;
    layout.YOrigin = -1;
    try {
        layout.XOrigin = ParseInt32(settings.XOriginText);
        layout.YOrigin = ParseInt32(settings.YOriginText);
    } catch (const Error&) {
    }
    if (layout.XOrigin == -1) layout.XOrigin = imageWidth / 2;
    if (layout.YOrigin == -1) layout.YOrigin = imageHeight / 2;
    return layout;
}

uint8_t SpriteFlags(const SpriteLayout& layout) {
    uint8_t flags = 0;
    if (layout.MaskKind == MaskType::Alpha) flags |= AlphaMaskFlag;
    if (layout.PatternCompressed) flags |= PatternCompressedFlag;
    if (layout.MaskCompressed) flags |= MaskCompressedFlag;
    return flags;
}

}  // namespace skarvo
