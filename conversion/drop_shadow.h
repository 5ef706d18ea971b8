#pragma once

#include <cstdint>
#include <span>

#include "conversion/sprite_layout.h"

namespace skarvo {

// Adds a soft black shadow, 3 columns right and 2 rows down, to an alpha mask:
// each mask byte that is 0 takes the 3 x 3 box sum around its source divided
// by 31.5, rounded. Reads Width and Height only.
void AddShadow(std::span<uint8_t> mask, const SpriteLayout& layout);

}  // namespace skarvo
