#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace skarvo {

// A compressed block begins with an 8-byte head: "RLE", the item size digit
// and the uncompressed length, big-endian. Packets follow: a control byte
// 0..127 copies the next control + 1 items, 129..255 repeats the next item
// 257 - control times; a pad byte 00 makes the block's length even.
inline constexpr std::size_t RleHeadBytes = 8;
inline constexpr int32_t MaxItemsPerPacket = 128;

struct RleHead {
    int32_t ItemSize;
    uint32_t UncompressedLength;
};

// Writes the head into the block's first 8 bytes.
void WriteRleHead(std::span<uint8_t> block, RleHead head);

// Checks the tag and item size digit of a compressed block and returns its
// head. Throws Error saying what is wrong; the caller adds the file.
RleHead ReadRleHead(std::span<const uint8_t> block);

// Checks that the head's uncompressed length is a whole number of items and
// no more than the block's packets could produce, before anything that size
// is allocated. Throws Error.
void CheckRleLength(std::span<const uint8_t> block, RleHead head);

// Where a compressed block ends: where the span given for it does, or where
// its packets do, a pad byte 00 after them included when it makes the
// block's length even; what follows is not read.
enum class RleBlockEnd { Given, AtPackets };

// Expands the packets of a compressed block whose head and length have been
// checked, from byte 8 on until the head's length is produced, into out,
// which holds that length; with out empty they are only checked. Every
// packet is checked against the block's bytes and the length. Returns the
// block's length. Throws Error with the fault and the block offset where it
// was found.
std::size_t ExpandPackets(std::span<const uint8_t> block, RleHead head, std::span<uint8_t> out, RleBlockEnd end);

// Expands a compressed block into the uncompressed block it stands for, row
// pads included. Every packet is checked against the block's bytes and its
// uncompressed length; a pad byte 00 after the last packet is allowed when it
// makes the block's length even. Throws Error with the fault and the
// block offset where it was found.
std::vector<uint8_t> ExpandRLE(std::span<const uint8_t> block);

}  // namespace skarvo
