/*
 * Reads, writes and checks the heads of RLE blocks and expands their packets. The reading steps
 * build on each other: ReadRleHead makes sure of the 8 head bytes and a usable item size,
 * CheckRleLength rules out a length the packets could not reach, and ExpandPackets relies on both.
 * ExpandRLE runs all three for a block that fills its span. No state is kept between calls.
 */
#include "sprite_format/rle_block.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/big_endian.h"
#include "base/error.h"
#include "base/text_format.h"

namespace skarvo {
// The block must already have 8 bytes, which is not checked here. The item size is stored as one
// character, and only 1, 2 and 4 are accepted again by ReadRleHead.
void WriteRleHead(std::span<uint8_t> block, RleHead head) {
    block[0] = 'R';
    block[1] = 'L';
    block[2] = 'E';
    block[3] = static_cast<uint8_t>('0' + head.ItemSize);
    StoreLongBE(&block[4], head.UncompressedLength);
}

RleHead ReadRleHead(std::span<const uint8_t> block) {
    if (block.size() < RleHeadBytes) {
        throw Error("compressed block of " + CountOf(block.size(), "byte") + " is shorter than its 8-byte head");
    }
    if (block[0] != 'R' || block[1] != 'L' || block[2] != 'E') {
        throw Error("compressed block does not begin with the tag RLE (found " + HexDigits(block[0], 2) + " " +
                    HexDigits(block[1], 2) + " " + HexDigits(block[2], 2) + ")");
    }
    int32_t itemSize = 0;
    switch (block[3]) {
        case '1': itemSize = 1; break;
        case '2': itemSize = 2; break;
        case '4': itemSize = 4; break;
        default: throw Error("item size digit " + HexDigits(block[3], 2) + " of the RLE tag is not 1, 2 or 4");
    }
    return {itemSize, LoadLongBE(&block[4])};
}

void CheckRleLength(std::span<const uint8_t> block, RleHead head) {
    // Needs a head from ReadRleHead: an item size of 0 would divide by zero, and a block under 8
    // bytes would make packetBytes wrap round.
    const auto itemSize = static_cast<std::size_t>(head.ItemSize);
    const std::size_t length = head.UncompressedLength;
    if (length % itemSize != 0) {
        throw Error("uncompressed length " + std::to_string(length) + " is not a whole number of " +
                    CountOf(itemSize, "byte") + " items");
    }
    // The densest packet, a repeat of 128 items, takes 1 + itemSize bytes.
    const std::size_t packetBytes = block.size() - RleHeadBytes;
    // The division drops an incomplete last packet: 10 bytes with 2-byte items hold at most 3
    // packets of 3 bytes, so 3 * 128 * 2 = 768 bytes.
    const std::size_t mostBytes = packetBytes / (1 + itemSize) * std::size_t{MaxItemsPerPacket} * itemSize;
    if (length > mostBytes) {
        throw Error("uncompressed length " + std::to_string(length) + " is more than " + CountOf(packetBytes, "byte") +
                    " of RLE packets can hold");
    }
}

std::size_t ExpandPackets(std::span<const uint8_t> block, RleHead head, std::span<uint8_t> out, RleBlockEnd end) {
    const auto itemSize = static_cast<std::size_t>(head.ItemSize);
    const std::size_t length = head.UncompressedLength;
    const bool expand = !out.empty();
    std::size_t produced = 0;
    std::size_t pos = RleHeadBytes;
    // With 2-byte items and length 6, the packets 00 AA BB FF CC DD give one literal item and then
    // CC DD twice: 2 + 4 bytes, with pos ending at 14.
    while (produced < length) {
        if (pos >= block.size()) {
            throw Error("RLE packets end at offset " + std::to_string(pos) + " of the block after " +
                        CountOf(produced, "byte") + " of the block's length " + std::to_string(length));
        }
        const std::size_t packetStart = pos;
        const uint8_t control = block[pos++];
        if (control == 128) {
            throw Error("control byte 128 at offset " + std::to_string(packetStart) + " of the block");
        }
        const bool literal = control < 128;
        // Control 0 gives 1 literal item and 127 gives 128; 129 gives 128 repeats and 255 gives 2.
        const std::size_t items = literal ? control + 1u : 257u - control;
        const std::size_t dataBytes = literal ? items * itemSize : itemSize;
        // Both limits are tested before any byte is copied, and also when out is empty, so a check
        // alone finds the same faults as an expansion.
        if (block.size() - pos < dataBytes) {
            throw Error((literal ? "literal" : "repeat") + std::string(" packet at offset ") +
                        std::to_string(packetStart) + " of the block runs past its end at offset " +
                        std::to_string(block.size()));
        }
        if (length - produced < items * itemSize) {
            throw Error("RLE packets overrun the block's length " + std::to_string(length) + " (packet at offset " +
                        std::to_string(packetStart) + " of the block)");
        }
        if (expand && literal) {
            std::memcpy(out.data() + produced, block.data() + pos, dataBytes);
        } else if (expand && itemSize == 1) {
            std::memset(out.data() + produced, block[pos], items);
        } else if (expand) {
            for (std::size_t i = 0; i < items; ++i) {
                std::memcpy(out.data() + produced + i * itemSize, block.data() + pos, itemSize);
            }
        }
        produced += items * itemSize;
        pos += dataBytes;
    }
    // An odd pos means that the head and packets have an odd length: packets ending at offset 13
    // may have a 00 there, which makes the block 14 bytes long.
    const bool padByte = pos < block.size() && pos % 2 == 1 && block[pos] == 0;
    if (end == RleBlockEnd::AtPackets) return pos + (padByte ? 1 : 0);
    if (pos != block.size() && !(padByte && pos + 1 == block.size())) {
        throw Error(CountOf(block.size() - pos, "byte") + " after the last RLE packet at offset " +
                    std::to_string(pos) + " of the block (at most a pad byte 00 may follow)");
    }
    return block.size();
}

std::vector<uint8_t> ExpandRLE(std::span<const uint8_t> block) {
    const RleHead head = ReadRleHead(block);
    CheckRleLength(block, head);
    std::vector<uint8_t> out(head.UncompressedLength);
    ExpandPackets(block, head, out, RleBlockEnd::Given);
    return out;
}

}  // namespace skarvo
