/*
 * Holds two small valid sprite files as bytes, and damaged copies of them paired with the error
 * text that names each fault. The copies are made by cutting a file short or overwriting bytes at
 * fixed offsets, so a change to either valid file means checking those offsets and messages again.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace skarvo::test {

// 2 x 1 pixels, opaque red and half-transparent blue, Mode 32 with an alpha mask.
inline const std::vector<uint8_t> AlphaSpriteFile = {0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00,
                                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x0C,
                                                     0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0xFF, 0x80};

// 16 x 1 opaque red pixels, Mode 32, alpha mask, both blocks compressed.
inline const std::vector<uint8_t> CompressedSpriteFile = {
    0x02, 0x20, 0x00, 0xE0, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C,
    0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x52, 0x4C, 0x45, 0x32, 0x00, 0x00, 0x00, 0x20,
    0xF1, 0x00, 0xF8, 0x00, 0x52, 0x4C, 0x45, 0x31, 0x00, 0x00, 0x00, 0x10, 0xF1, 0xFF};

// Copies of a sprite file with one fault each, and the words that name the fault.
struct DamagedSprite {
    const char* FileName;
    std::vector<uint8_t> Bytes;
    const char* Fault;
};

inline std::vector<DamagedSprite> DamagedSprites() {
    const auto changed = [](std::vector<uint8_t> bytes, std::size_t at, std::vector<uint8_t> replacement) {
        // Overwrites without growing the file, so the replacement must fit between at and the end.
        // The bytes came by value, which leaves the shared fixture as it was.
        std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const auto cut = [](std::vector<uint8_t> bytes, std::size_t length) {
        bytes.resize(length);
        return bytes;
    };
    // Offsets in the messages count from the start of a block: byte 44 is offset 8 of the mask
    // block at 36, and byte 32 is offset 8 of the pattern block at 24. The pointer 0x00000FA0,
    // high byte first, is the 4000 of its message.
    return {
        {"truncated.spr", cut(AlphaSpriteFile, 29),
         "mask block at byte 28 has 1 byte, but a 2 x 1 alpha mask has 2 bytes: the file is cut short"},
        {"header.spr", cut(AlphaSpriteFile, 20), "a file of 20 bytes is shorter than the 24-byte sprite header"},
        {"pointer.spr", changed(AlphaSpriteFile, 16, {0x00, 0x00, 0x0F, 0xA0}),
         "mask pointer 4000 points past the end of a 30-byte file"},
        {"form.spr", changed(AlphaSpriteFile, 0, {0x02, 0x80}), "unknown form word 0x0280"},
        {"past-block.spr", changed(CompressedSpriteFile, 44, {0x01}),
         "mask block at byte 36: literal packet at offset 8 of the block runs past its end"},
        {"past-length.spr", changed(CompressedSpriteFile, 32, {0xF0}),
         "pattern block at byte 24: RLE packets overrun the block's length 32"},
        {"control.spr", changed(CompressedSpriteFile, 32, {0x80}),
         "pattern block at byte 24: control byte 128 at offset 8 of the block"},
    };
}

}  // namespace skarvo::test
