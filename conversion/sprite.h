#pragma once

#include "base/byte_buffer.h"
#include "conversion/sprite_layout.h"

namespace skarvo {

// A sprite: its layout and its two blocks. The buffers keep their allocated
// capacity; only the first PatternLength and MaskLength bytes are the blocks.
struct Sprite {
    SpriteLayout Layout;
    ByteBuffer Pattern;
    ByteBuffer Mask;
};

// A sprite of the planned layout with both buffers zero-filled at the
// capacities of its sizes, before anything is built into them.
Sprite AllocateSprite(const SpriteLayout& layout);

}  // namespace skarvo
