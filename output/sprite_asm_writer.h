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

// Refuses a label name that would change what the source assembles to: a
// control character (a line break starts a new line of source), ";" (starts
// a comment) or "|" (an operator). Throws Error saying why.
void CheckLabelName(std::string_view labelName);

}  // namespace skarvo
