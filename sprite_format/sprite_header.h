#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace skarvo {

// The flag bits of a sprite file's header.
inline constexpr uint16_t AlphaMaskFlag = 0x20;
inline constexpr uint16_t PatternCompressedFlag = 0x40;
inline constexpr uint16_t MaskCompressedFlag = 0x80;

inline constexpr std::size_t SpriteHeaderBytes = 24;
// Each pointer is the distance from its own field to the block it designates.
inline constexpr std::size_t PatternPointerAt = 12;
inline constexpr std::size_t MaskPointerAt = 16;
inline constexpr std::size_t ThirdPointerAt = 20;
// The pattern follows the header directly.
inline constexpr uint32_t PatternPointer = SpriteHeaderBytes - PatternPointerAt;

// The 24-byte big-endian header as stored: the 16-bit fields hold the low 16
// bits of whatever they are given.
struct SpriteHeader {
    uint32_t FormWord = 0;
    uint32_t Flags = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t XOrigin = 0;
    uint32_t YOrigin = 0;
    uint32_t PatternPointer = 0;
    uint32_t MaskPointer = 0;
    uint32_t ThirdPointer = 0;
};

// The mask pointer of a sprite whose pattern block has patternLength bytes.
inline constexpr uint32_t MaskPointerFor(uint32_t patternLength) {
    return patternLength + static_cast<uint32_t>(SpriteHeaderBytes - MaskPointerAt);
}

std::array<uint8_t, SpriteHeaderBytes> EncodeSpriteHeader(const SpriteHeader& header);
// The fields of the first 24 bytes, which the caller has checked are there.
SpriteHeader DecodeSpriteHeader(std::span<const uint8_t, SpriteHeaderBytes> bytes);

}  // namespace skarvo
