#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/limits.h"
#include "sprite_format/colour_mode.h"

namespace skarvo {

// Where a block lies in a sprite file and what it holds.
struct SpriteBlock {
    std::size_t Offset = 0;        // first byte in the file
    std::size_t StoredLength = 0;  // bytes in the file, a compressed block's pad included
    bool Compressed = false;
    std::size_t UncompressedLength = 0;  // row pads included; equal to StoredLength when not compressed
};

// A binary sprite file as read back: its header fields and both blocks,
// expanded and with their row pads dropped.
struct SpriteFile {
    uint16_t FormWord = 0;
    ColourMode Colour = ColourMode::Mode32;
    int32_t Mode = 0;           // 16, 32 or 64
    int32_t BytesPerPixel = 0;  // 1, 2 or 4
    uint16_t Flags = 0;
    MaskType MaskKind = MaskType::Solid;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XOrigin = 0;  // the header's 16-bit two's complement, signed
    int32_t YOrigin = 0;
    uint32_t PatternPointer = 0;
    uint32_t MaskPointer = 0;
    uint32_t ThirdPointer = 0;
    SpriteBlock PatternBlock;
    SpriteBlock MaskBlock;  // StoredLength 0 for a sprite without mask
    // Width x Height pixels of BytesPerPixel bytes, row by row, no pads.
    std::vector<uint8_t> Pattern;
    // One byte per pixel for an alpha mask, BytesPerPixel bytes for a bitmask,
    // nothing without mask; no pads.
    std::vector<uint8_t> Mask;
};

// How much of a sprite is read: its blocks expanded into Pattern and Mask,
// or its facts alone, every packet checked but nothing expanded or copied,
// Pattern and Mask left empty.
enum class SpriteReading { Whole, Facts };

// Parses the bytes of a sprite file, checking every field, pointer, length and
// RLE packet against them, and its size against the limits: a sprite of more
// than MaxSpritePixels, or one whose expanded blocks and an RGBA picture of
// it would need more than the memory available, is refused on its header,
// before anything is expanded. The sprite ends with its last block, uncompressed
// as long as the header's size makes it, compressed where its packets end;
// bytes after it are not read. Throws Error whose message begins with name
// and says what is wrong and where.
SpriteFile ParseSprite(std::span<const uint8_t> bytes, const std::string& name, const Limits& limits,
                       SpriteReading reading = SpriteReading::Whole);

// Reads and parses the sprite file at path; the messages begin with the path.
SpriteFile ReadSprite(const std::string& path, const Limits& limits, SpriteReading reading = SpriteReading::Whole);

}  // namespace skarvo
