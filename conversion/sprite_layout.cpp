#include "conversion/sprite_layout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/error.h"
#include "conversion/conversion_settings.h"
#include "conversion/parse_int32.h"
#include "conversion/rle_compression.h"
#include "image/rgba_image.h"

namespace skarvo {

namespace {

constexpr int32_t ShadowColumns = 4;
constexpr int32_t ShadowRows = 3;
// The alpha and solid masks' buffers hold this much beyond their padded pixels.
constexpr int64_t MaskSlack = 16;

int64_t CheckedBlockLength(int64_t length) {
    if (length > std::numeric_limits<int32_t>::max()) {
        throw Error("the image is too large for a sprite: a block of " + std::to_string(length) +
                    " bytes exceeds the format's 32-bit lengths");
    }
    return length;
}

}  // namespace

SpriteSizes PlanSpriteSizes(int64_t width, int64_t height, int32_t bytesPerPixel, MaskType maskKind) {
    SpriteSizes sizes;
    const int64_t pixelBytes = width * bytesPerPixel;
    // A row longer than the format allows is refused also when there are no
    // rows: its length goes into the header.
    sizes.PatternRowLength = CheckedBlockLength(pixelBytes + RowPadFor(pixelBytes));
    sizes.MaskRowBytes = maskKind == MaskType::Bitmask ? sizes.PatternRowLength
                         : maskKind == MaskType::Alpha ? width
                                                       : 0;
    sizes.PatternLength = CheckedBlockLength(height * sizes.PatternRowLength);
    sizes.MaskLength = CheckedBlockLength(height * sizes.MaskRowBytes);

    const int64_t paddedPixels = (width + 3) * height;
    sizes.PatternCapacity = paddedPixels * bytesPerPixel;
    sizes.MaskCapacity = maskKind == MaskType::Bitmask ? sizes.PatternCapacity : paddedPixels + MaskSlack;
    sizes.ScratchBytes = RleScratchBytes(std::max(sizes.PatternLength, sizes.MaskLength));
    return sizes;
}

SpriteSizes SizesOf(const SpriteLayout& layout) {
    return PlanSpriteSizes(layout.Width, layout.Height, layout.BytesPerPixel, layout.MaskKind);
}

SpriteLayout PlanSpriteLayout(int32_t imageWidth, int32_t imageHeight, const ConversionSettings& settings) {
    const ColourModeInfo mode = DescribeColourMode(settings.ColourChoice);
    const int64_t width = int64_t{imageWidth} + (settings.ShadowEnabled ? ShadowColumns : 0);
    const int64_t height = int64_t{imageHeight} + (settings.ShadowEnabled ? ShadowRows : 0);
    const SpriteSizes sizes = PlanSpriteSizes(width, height, mode.BytesPerPixel, settings.MaskChoice);

    // Checked: the pattern row holds the width, and with the shadow's
    // margin a height beyond 32 bits makes a block beyond them too.
    SpriteLayout layout;
    layout.Width = static_cast<int32_t>(width);
    layout.Height = static_cast<int32_t>(height);
    layout.BytesPerPixel = mode.BytesPerPixel;
    layout.Mode = mode.Mode;
    layout.FormWord = mode.FormWord;
    layout.PatternRowLength = static_cast<int32_t>(sizes.PatternRowLength);
    layout.PatternRowPad = static_cast<int32_t>(sizes.PatternRowLength - width * mode.BytesPerPixel);
    layout.MaskKind = settings.MaskChoice;
    if (mode.BytesPerPixel < 4) layout.Dither = settings.Dither;
    if (layout.MaskKind == MaskType::Bitmask) {
        layout.MaskRowPad = layout.PatternRowPad;
        layout.MaskRowLength = layout.PatternRowLength;
    } else {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = layout.Width;
    }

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

uint64_t BytesToConvert(int32_t imageWidth, int32_t imageHeight, const SpriteSizes& sizes) {
    // The image has been allocated, so its bytes fit in 64 bits; the blocks
    // are within 32-bit lengths.
    const uint64_t imageBytes = static_cast<uint64_t>(imageWidth) * static_cast<uint64_t>(imageHeight) * 4;
    return imageBytes + static_cast<uint64_t>(sizes.PatternCapacity + sizes.MaskCapacity);
}

uint8_t SpriteFlags(const SpriteLayout& layout) {
    uint8_t flags = 0;
    if (layout.MaskKind == MaskType::Alpha) flags |= AlphaMaskFlag;
    if (layout.PatternCompressed) flags |= PatternCompressedFlag;
    if (layout.MaskCompressed) flags |= MaskCompressedFlag;
    return flags;
}

}  // namespace skarvo
