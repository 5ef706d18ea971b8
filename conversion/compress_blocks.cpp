/*
 * Finishes the pattern's stream, then compresses the mask in the same scratch memory, so the order
 * of the two must stay. A block that was compressed gives up its row length and padding in the
 * layout.
 */
#include "conversion/compress_blocks.h"

#include <span>

#include "conversion/rle_compression.h"

namespace skarvo {

void CompressBlocks(Sprite& sprite, bool rleCompression, RgbaImage spentImage, std::optional<RleStream> patternBegun) {
    if (!rleCompression) return;
    SpriteLayout& layout = sprite.Layout;
    std::span<uint8_t> scratch(spentImage.Data(), spentImage.ByteCount());
    if (scratch.size() < static_cast<std::size_t>(SizesOf(layout).ScratchBytes)) {
        // The span is emptied along with the image, or it would point into released memory.
        spentImage = RgbaImage();
        scratch = {};
    }

    if (!patternBegun) patternBegun.emplace(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, scratch);
    layout.PatternCompressed = patternBegun->Finish(layout.PatternLength);
    if (layout.PatternCompressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
    if (layout.MaskKind == MaskType::Solid) return;
    // An alpha mask is compressed in single bytes, the other kind in items of a whole pixel.
    const int32_t maskItemSize = layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
    layout.MaskCompressed = CompressRLE(sprite.Mask, layout.MaskLength, maskItemSize, true, scratch);
    if (layout.MaskCompressed) {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = NoRows;
    }
}

}  // namespace skarvo
