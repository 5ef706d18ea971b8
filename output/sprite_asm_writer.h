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

// What the sprites written before into one source file have set up.
struct AsmSourceFile {
    int64_t Sprites = 0;
    bool BitmaskSymbolDefined = false;
};

// The same for one of several sprites in one source file: every sprite
// after the first starts at an even address, where the 68000 can read its
// header, and the bitmask symbol is defined only once, as the assembler
// refuses a second definition.
void WriteSpriteAsm(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view labelName,
                    std::span<const uint8_t> pattern, std::span<const uint8_t> mask, AsmSourceFile& file);

// Refuses a label name that would change what the source assembles to: a
// control character (a line break starts a new line of source), ";" (starts
// a comment) or "|" (an operator). Throws Error saying why.
void CheckLabelName(std::string_view labelName);

}  // namespace skarvo
