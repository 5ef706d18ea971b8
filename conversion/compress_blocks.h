#pragma once

#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// CompressRLE on the pattern, then on the mask (none for the solid mask),
// each replaced only where that pays, and the layout updated to match.
// The decoded image is not read any more: its memory, where large enough,
// holds the packets, so that compression takes no more memory at its peak
// than building did; otherwise it is released first.
void CompressBlocks(Sprite& sprite, bool rleCompression, RgbaImage spentImage);

}  // namespace skarvo
