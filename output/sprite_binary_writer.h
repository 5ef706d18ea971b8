#pragma once

#include <cstdint>
#include <span>

#include "conversion/sprite_layout.h"
#include "output/output_stream.h"

namespace skarvo {

// Writes the binary sprite file: the 24-byte big-endian header, then the first
// PatternLength bytes of the pattern and the first MaskLength bytes of the mask.
void WriteSpriteBinary(OutputStream& stream, const SpriteLayout& layout, uint8_t flags,
                       std::span<const uint8_t> pattern, std::span<const uint8_t> mask);

}  // namespace skarvo
