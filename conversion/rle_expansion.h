#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skarvo {

// The 8-byte head of a compressed block: "RLE", the item size digit and the
// uncompressed length, big-endian.
struct RLEBlockHeader {
    int32_t ItemSize;
    uint32_t UncompressedLength;
};

// Checks the tag and item size digit of a compressed block and returns its
// head. Throws ConversionError saying what is wrong; the caller adds the file.
RLEBlockHeader ReadRLEHeader(std::span<const uint8_t> block);

// Expands a compressed block into the uncompressed block it stands for, row
// pads included. Every packet is checked against the block's bytes and its
// uncompressed length; a pad byte 00 after the last packet is allowed when it
// makes the block's length even. Throws ConversionError with the fault and the
// block offset where it was found.
std::vector<uint8_t> ExpandRLE(std::span<const uint8_t> block);

}  // namespace skarvo
