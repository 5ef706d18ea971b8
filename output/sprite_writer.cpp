/*
 * Takes the sprite's flags from its layout and hands them with the pattern and mask to the binary
 * or the assembler writer; labelName matters only to the latter.
 */
#include "output/sprite_writer.h"

#include "output/sprite_asm_writer.h"
#include "output/sprite_binary_writer.h"

namespace skarvo {

void WriteSprite(OutputStream& stream, const Sprite& sprite, std::string_view labelName, bool binaryOutput) {
    const uint8_t flags = SpriteFlags(sprite.Layout);
    if (binaryOutput) {
        WriteSpriteBinary(stream, sprite.Layout, flags, sprite.Pattern, sprite.Mask);
    } else {
        WriteSpriteAsm(stream, sprite.Layout, flags, labelName, sprite.Pattern, sprite.Mask);
    }
}

}  // namespace skarvo
