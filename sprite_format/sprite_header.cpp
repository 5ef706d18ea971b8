/*
 * Converts between SpriteHeader and its 24 stored bytes, six 16-bit words followed by three 32-bit
 * pointers. Values pass through unchecked in both directions, so judging them is left to the
 * caller.
 */
#include "sprite_format/sprite_header.h"

#include "base/big_endian.h"

namespace skarvo {

std::array<uint8_t, SpriteHeaderBytes> EncodeSpriteHeader(const SpriteHeader& header) {
    std::array<uint8_t, SpriteHeaderBytes> bytes{};
    StoreWordBE(&bytes[0], header.FormWord);
    StoreWordBE(&bytes[2], header.Flags);
    StoreWordBE(&bytes[4], header.Width);
    StoreWordBE(&bytes[6], header.Height);
    StoreWordBE(&bytes[8], header.XOrigin);
    StoreWordBE(&bytes[10], header.YOrigin);
    StoreLongBE(&bytes[PatternPointerAt], header.PatternPointer);
    StoreLongBE(&bytes[MaskPointerAt], header.MaskPointer);
    StoreLongBE(&bytes[ThirdPointerAt], header.ThirdPointer);
    return bytes;
}

SpriteHeader DecodeSpriteHeader(std::span<const uint8_t, SpriteHeaderBytes> bytes) {
    const uint8_t* at = bytes.data();
    // The values fill the struct in the order its fields are declared, so reordering SpriteHeader
    // would silently swap fields here, while EncodeSpriteHeader names each one.
    return {LoadWordBE(at),
            LoadWordBE(at + 2),
            LoadWordBE(at + 4),
            LoadWordBE(at + 6),
            LoadWordBE(at + 8),
            LoadWordBE(at + 10),
            LoadLongBE(at + PatternPointerAt),
            LoadLongBE(at + MaskPointerAt),
            LoadLongBE(at + ThirdPointerAt)};
}

}  // namespace skarvo
