#include "output/sprite_binary_writer.h"

namespace skarvo {

void WriteSpriteBinary(OutputStream& stream, const SpriteLayout& layout, uint8_t flags,
                       std::span<const uint8_t> pattern, std::span<const uint8_t> mask) {
    WriteWordBE(stream, layout.FormWord);
    WriteWordBE(stream, flags);
    WriteWordBE(stream, layout.Width);
    WriteWordBE(stream, layout.Height);
    WriteWordBE(stream, layout.XOrigin);
    WriteWordBE(stream, layout.YOrigin);
    // Each pointer is the distance from its own field to its block.
    WriteLongBE(stream, 12);
    WriteLongBE(stream, layout.MaskKind == MaskType::Solid ? 0 : int64_t{layout.PatternLength} + 8);
    WriteLongBE(stream, 0);
    stream.Write(pattern.data(), static_cast<std::size_t>(layout.PatternLength));
    stream.Write(mask.data(), static_cast<std::size_t>(layout.MaskLength));
    stream.Flush();
}

}  // namespace skarvo
