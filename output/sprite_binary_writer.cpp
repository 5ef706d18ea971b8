/*
 * Puts header, pattern and mask into the stream in file order and flushes, so the sink has the
 * whole sprite on return.
 */
#include "output/sprite_binary_writer.h"

#include "sprite_format/sprite_header.h"

namespace skarvo {

void WriteSpriteBinary(OutputStream& stream, const SpriteLayout& layout, uint8_t flags,
                       std::span<const uint8_t> pattern, std::span<const uint8_t> mask) {
    SpriteHeader header;
    header.FormWord = static_cast<uint32_t>(layout.FormWord);
    header.Flags = flags;
    header.Width = static_cast<uint32_t>(layout.Width);
    header.Height = static_cast<uint32_t>(layout.Height);
    header.XOrigin = static_cast<uint32_t>(layout.XOrigin);
    header.YOrigin = static_cast<uint32_t>(layout.YOrigin);
    header.PatternPointer = PatternPointer;
    // Zero marks a sprite without mask; otherwise the value depends on the pattern's length,
    // because the mask follows it.
    header.MaskPointer =
        layout.MaskKind == MaskType::Solid ? 0 : MaskPointerFor(static_cast<uint32_t>(layout.PatternLength));
    header.ThirdPointer = 0;
    const auto headerBytes = EncodeSpriteHeader(header);
    stream.Write(headerBytes.data(), headerBytes.size());
    // The layout's lengths count, not the spans' sizes, so each span must hold at least that many
    // bytes.
    stream.Write(pattern.data(), static_cast<std::size_t>(layout.PatternLength));
    stream.Write(mask.data(), static_cast<std::size_t>(layout.MaskLength));
    stream.Flush();
}

}  // namespace skarvo
