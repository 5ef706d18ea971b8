/*
 * Allocates a sprite's two buffers at the capacities from SizesOf, since PlanSpriteLayout leaves
 * the layout's own PatternLength and MaskLength at 0.
 */
#include "conversion/sprite.h"

namespace skarvo {

Sprite AllocateSprite(const SpriteLayout& layout) {
    const SpriteSizes sizes = SizesOf(layout);
    Sprite sprite;
    sprite.Layout = layout;
    sprite.Pattern = ByteBuffer(static_cast<std::size_t>(sizes.PatternCapacity));
    sprite.Mask = ByteBuffer(static_cast<std::size_t>(sizes.MaskCapacity));
    return sprite;
}

}  // namespace skarvo
