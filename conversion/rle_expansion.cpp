/*
 * Checks a run-length compressed block and expands it into a new buffer. The head supplies the
 * item size and the expected length; the packets are then walked with a read offset into the block
 * and a count of bytes produced. Each packet is tested against what is left on both sides before
 * its data is copied. Any fault throws, so a caller gets the complete block or nothing.
 */
#include "conversion/rle_expansion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "conversion/conversion_error.h"

namespace skarvo {
namespace {

constexpr std::size_t HeaderBytes = 8;
// The most either packet kind can hold: 127 + 1 literal items, or 257 - 129 repeats.
constexpr std::size_t MaxItemsPerPacket = 128;

std::string Hex(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::string Bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

RLEBlockHeader ReadRLEHeader(std::span<const uint8_t> block) {
    // Must come first: the code below reads bytes 0 to 7 without further size checks.
    if (block.size() < HeaderBytes) {
        throw ConversionError("compressed block of " + Bytes(block.size()) +
                              " is shorter than its 8-byte head");
    }
    if (block[0] != 'R' || block[1] != 'L' || block[2] != 'E') {
        throw ConversionError("compressed block does not begin with the tag RLE (found " + Hex(block[0]) + " " +
                              Hex(block[1]) + " " + Hex(block[2]) + ")");
    }
    int32_t itemSize = 0;
    // The digit is a character, not a number: item size 2 is stored as byte 32 hexadecimal.
    switch (block[3]) {
        case '1': itemSize = 1; break;
        case '2': itemSize = 2; break;
        case '4': itemSize = 4; break;
        default:
            throw ConversionError("item size digit " + Hex(block[3]) + " of the RLE tag is not 1, 2 or 4");
    }
    // Widened before shifting, as a byte of 80 or more shifted by 24 would not fit a signed int.
    // Bytes 00 00 01 2C give 300.
    const uint32_t length = static_cast<uint32_t>(block[4]) << 24 | static_cast<uint32_t>(block[5]) << 16 |
                            static_cast<uint32_t>(block[6]) << 8 | static_cast<uint32_t>(block[7]);
    return {itemSize, length};
}

std::vector<uint8_t> ExpandRLE(std::span<const uint8_t> block) {
    const RLEBlockHeader header = ReadRLEHeader(block);
    const auto itemSize = static_cast<std::size_t>(header.ItemSize);
    const std::size_t length = header.UncompressedLength;
    // Packets yield whole items, so only a multiple of the item size can be reached exactly.
    if (length % itemSize != 0) {
        throw ConversionError("uncompressed length " + std::to_string(length) + " is not a whole number of " +
                              Bytes(itemSize) + " items");
    }
    // The densest packet, a repeat of 128 items, takes 1 + itemSize bytes: a
    // length beyond what the packets could produce is refused before anything
    // is allocated for it.
    const std::size_t packetBytes = block.size() - HeaderBytes;
    // With 10 packet bytes and 2-byte items: 10 / 3 = 3 packets, times 128 * 2 bytes, so at most
    // 768.
    const std::size_t mostBytes = packetBytes / (1 + itemSize) * MaxItemsPerPacket * itemSize;
    if (length > mostBytes) {
        throw ConversionError("uncompressed length " + std::to_string(length) + " is more than " +
                              Bytes(packetBytes) + " of RLE packets can hold");
    }

    std::vector<uint8_t> out(length);
    std::size_t produced = 0;
    std::size_t pos = HeaderBytes;
    // Every pass adds at least one item and none may pass length, so the loop ends with produced
    // equal to length. A length of 0 reads no packet.
    while (produced < length) {
        if (pos >= block.size()) {
            throw ConversionError("RLE packets end at offset " + std::to_string(pos) + " of the block after " +
                                  Bytes(produced) + " of the block's length " + std::to_string(length));
        }
        const std::size_t packetStart = pos;
        const uint8_t control = block[pos++];
        // Belongs to neither kind: as a repeat it would mean 129 items, one above the maximum.
        if (control == 128) {
            throw ConversionError("control byte 128 at offset " + std::to_string(packetStart) + " of the block");
        }
        const bool literal = control < 128;
        // Control 2 announces 3 literal items, control 254 one item repeated 3 times.
        const std::size_t items = literal ? control + 1u : 257u - control;
        const std::size_t dataBytes = literal ? items * itemSize : itemSize;
        // The read offset is at most the block's size here, so the subtraction cannot wrap.
        if (block.size() - pos < dataBytes) {
            throw ConversionError((literal ? "literal" : "repeat") + std::string(" packet at offset ") +
                                  std::to_string(packetStart) + " of the block runs past its end at offset " +
                                  std::to_string(block.size()));
        }
        // Measured in expanded bytes: a repeat of three 4-byte items carries 4 bytes but needs
        // room for 12.
        if (length - produced < items * itemSize) {
            throw ConversionError("RLE packets overrun the block's length " + std::to_string(length) +
                                  " (packet at offset " + std::to_string(packetStart) + " of the block)");
        }
        if (literal) {
            std::memcpy(out.data() + produced, block.data() + pos, dataBytes);
            produced += dataBytes;
        } else {
            for (std::size_t i = 0; i < items; ++i, produced += itemSize) {
                std::memcpy(out.data() + produced, block.data() + pos, itemSize);
            }
        }
        pos += dataBytes;
    }
    // A 16-byte block whose packets end at offset 15 may close with 00; a 15-byte block ending at
    // 14 may not, as its length is odd.
    const bool padded = pos + 1 == block.size() && pos % 2 == 1 && block[pos] == 0;
    if (pos != block.size() && !padded) {
        throw ConversionError(Bytes(block.size() - pos) + " after the last RLE packet at offset " +
                              std::to_string(pos) + " of the block (at most a pad byte 00 may follow)");
    }
    return out;
}

}  // namespace skarvo
