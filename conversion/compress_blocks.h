#pragma once

#include <optional>

#include "conversion/rle_compression.h"
#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// CompressRLE on the pattern, then on the mask (none for the solid mask),
// each replaced only where that pays, and the layout updated to match.
// The decoded image is not read any more: its memory, where large enough,
// holds the packets, so that compression takes no more memory at its peak
// than building did; otherwise it is released first. The pattern's
// compression may have begun while it was built, collecting its packets in
// the same memory.
void CompressBlocks(Sprite& sprite, bool rleCompression, RgbaImage spentImage,
                    std::optional<RleStream> patternBegun = std::nullopt);

}  // namespace skarvo
