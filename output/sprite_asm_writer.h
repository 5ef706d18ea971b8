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

// The text with every character that the assembler (in MRI mode) does not
// take within a symbol made "_": a label name it reads as one symbol, for
// names taken from file names. ASCII letters, digits, "_", ".", "$", "?" and
// every byte of a non-ASCII character stay.
std::string AsmLabelName(std::string_view text);

// Refuses a label name that holds a character AsmLabelName would change: the
// assembler would read other bytes than the binary file holds, or fail.
// Throws Error naming the character.
void CheckLabelName(std::string_view labelName);

}  // namespace skarvo
