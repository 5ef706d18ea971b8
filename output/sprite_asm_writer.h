#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/sprite_layout.h"
#include "output/output_stream.h"

namespace skarvo {

// Writes the sprite as 68000 assembler source that assembles to the bytes of
// the binary sprite file, with labels made from labelName.
void WriteSpriteAsm(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view labelName,
                    std::span<const uint8_t> pattern, std::span<const uint8_t> mask);

// The pattern's data lines and the closing line feed, without its label.
void WritePatternAsm(OutputStream& stream, std::span<const uint8_t> pattern, const SpriteLayout& layout);

// The whole mask part with its label; nothing for a sprite without mask.
void WriteMaskAsm(OutputStream& stream, std::span<const uint8_t> mask, const SpriteLayout& layout,
                  std::string_view maskLabel);

}  // namespace skarvo
