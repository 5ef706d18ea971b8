/*
 * Exercises the reader of RLE blocks, which have an 8-byte head (the tag RLE, an item size digit
 * and a big-endian uncompressed length) followed by packets. Good blocks go through ExpandRLE and
 * are compared with their expanded bytes. Damaged ones must raise an Error naming the fault and
 * its offset, both through ExpandRLE and through the separate steps ReadRleHead, CheckRleLength
 * and ExpandPackets with no output. The last test covers blocks whose end is found from their
 * packets and not given by the caller.
 */
#include "sprite_format/rle_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(Bytes item, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), item.begin(), item.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct ExpansionCase {
    const char* Name;
    // The whole block, with its head and any pad byte.
    Bytes Block;
    Bytes Expanded;
};

TEST(ExpandRLE, ExpandsTheWorkedBlocks) {
    // A control byte c below 128 is followed by c + 1 literal items, and one above 128 by a single
    // item to repeat 257 - c times. In the first block 0xF1 gives 16 bytes, 0x02 gives 3, 0xFD
    // gives 4 and 0x00 gives 1, which add up to the head's length 0x18 = 24. A packet yields at
    // most 128 items, so the run of 300 is split into 128 + 128 + 44.
    const ExpansionCase cases[] = {
        {"item size 1, literals between runs",
         {0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 0x18, 0xF1, 0x00, 0x02, 0x11, 0x22, 0x33, 0xFD, 0x44, 0x00, 0x55},
         Join({Repeat({0x00}, 16), {0x11, 0x22, 0x33}, Repeat({0x44}, 4), {0x55}})},
        {"item size 2 with a pad byte",
         {0x52, 0x4C, 0x45, 0x32, 0, 0, 0, 0x1A, 0xF9, 0, 0, 0xFE, 0x00, 0xF8, 0x01, 0xFF, 0xFF, 0x1F, 0x00, 0x00},
         Join({Repeat({0x00, 0x00}, 8), Repeat({0x00, 0xF8}, 3), {0xFF, 0xFF, 0x1F, 0x00}})},
        {"eleven equal bytes", {0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 0x0B, 0xF6, 0xAA}, Repeat({0xAA}, 11)},
        {"item size 4 with a pad byte",
         {0x52, 0x4C, 0x45, 0x34, 0, 0, 0, 0x10, 0xFD, 0x01, 0x02, 0x03, 0x04, 0x00},
         Repeat({0x01, 0x02, 0x03, 0x04}, 4)},
        {"runs longer than one packet",
         {0x52, 0x4C, 0x45, 0x31, 0, 0, 0x01, 0x2C, 0x81, 0x07, 0x81, 0x07, 0xD5, 0x07},
         Repeat({0x07}, 300)},
        {"an empty block", {0x52, 0x4C, 0x45, 0x32, 0, 0, 0, 0}, {}},
    };
    for (const ExpansionCase& c : cases) {
        EXPECT_EQ(ExpandRLE(c.Block), c.Expanded) << c.Name;
    }
}

// Control byte 0x7F is the largest literal packet, 128 items. The uncompressed lengths are 128,
// 256 and 512 bytes, so the last two also need the second-lowest length byte.
TEST(ExpandRLE, FullLiteralPacketsOfEveryItemSize) {
    for (int itemSize : {1, 2, 4}) {
        Bytes items;
        // Multiplying by 7 makes the bytes differ within any 256 in a row, so shifted or repeated
        // items show.
        for (int i = 0; i < 128 * itemSize; ++i) items.push_back(static_cast<uint8_t>(i * 7));
        const auto length = static_cast<uint32_t>(items.size());
        Bytes block = {0x52,
                       0x4C,
                       0x45,
                       static_cast<uint8_t>('0' + itemSize),
                       0,
                       0,
                       static_cast<uint8_t>(length >> 8),
                       static_cast<uint8_t>(length),
                       0x7F};
        block.insert(block.end(), items.begin(), items.end());
        // Head, control byte and items make 137, 265 or 521 bytes, odd each time, so the block
        // needs its pad byte.
        if (block.size() % 2 != 0) block.push_back(0);
        EXPECT_EQ(ExpandRLE(block), items) << "item size " << itemSize;
    }
}

struct BadBlock {
    Bytes Block;
    // A part of the expected message, searched for in the error's text.
    std::string Fault;
};

TEST(ExpandRLE, RejectsDamagedBlocksSayingWhatAndWhere) {
    // Offsets in the messages count from the start of the block, so the first packet is at 8. The
    // length 4294967294 is refused because the two packet bytes present can yield no more than 128
    // bytes. The last three blocks show what is not a pad: a 00 is accepted only when the packets
    // end at an odd offset, and a byte other than 00 is refused even there, as with 05 at offset
    // 13.
    const BadBlock cases[] = {
        {{0x52, 0x4C, 0x45, 0x31, 0, 0}, "compressed block of 6 bytes is shorter than its 8-byte head"},
        {{0x52, 0x4C, 0x46, 0x31, 0, 0, 0, 2, 0xFF, 0x07}, "does not begin with the tag RLE (found 52 4C 46)"},
        {{0x52, 0x4C, 0x45, 0x33, 0, 0, 0, 3, 0xFF, 0, 0, 0}, "item size digit 33 of the RLE tag is not 1, 2 or 4"},
        {{0x52, 0x4C, 0x45, 0x32, 0, 0, 0, 3, 0xFF, 0x07, 0x07, 0x00}, "uncompressed length 3 is not a whole number"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 4, 0xFF, 0x07, 0x80, 0x07}, "control byte 128 at offset 10 of the block"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 4, 0x03, 0xAA, 0xBB, 0xCC},
         "literal packet at offset 8 of the block runs past its end at offset 12"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 4, 0xFF, 0x01, 0xFF},
         "repeat packet at offset 10 of the block runs past its end at offset 11"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 3, 0xFD, 0x07},
         "RLE packets overrun the block's length 3 (packet at offset 8 of the block)"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 5, 0xFD, 0x07},
         "RLE packets end at offset 10 of the block after 4 bytes of the block's length 5"},
        {{0x52, 0x4C, 0x45, 0x31, 0xFF, 0xFF, 0xFF, 0xFE, 0x81, 0x07},
         "uncompressed length 4294967294 is more than 2 bytes of RLE packets can hold"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 2, 0xFF, 0x07, 0x00, 0x00},
         "2 bytes after the last RLE packet at offset 10 of the block"},
        {{0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 3, 0xFE, 0x07, 0x00},
         "1 byte after the last RLE packet at offset 10 of the block"},
        {{0x52, 0x4C, 0x45, 0x34, 0, 0, 0, 8, 0xFF, 1, 2, 3, 4, 0x05},
         "1 byte after the last RLE packet at offset 13 of the block"},
    };
    // Checking the packets without expanding them finds the same faults.
    const auto checkOnly = [](std::span<const uint8_t> block) {
        // The head comes first because both later steps work from its item size and length.
        const RleHead head = ReadRleHead(block);
        CheckRleLength(block, head);
        // An empty output makes this a pure check of the packets. RleBlockEnd::Given takes the end
        // of the span as the end of the block, so leftover bytes are a fault.
        ExpandPackets(block, head, {}, RleBlockEnd::Given);
    };
    for (const bool expand : {true, false}) {
        for (const BadBlock& c : cases) {
            try {
                if (expand) {
                    ExpandRLE(c.Block);
                } else {
                    checkOnly(c.Block);
                }
                // Reached only when nothing was thrown. It records the failure and lets the loop
                // go on to the remaining blocks.
                ADD_FAILURE() << "accepted a block that should fail with: " << c.Fault;
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.Fault), std::string::npos)
                    << "message: " << error.what() << "\nexpected: " << c.Fault;
            }
        }
    }
}

// A block that ends where its packets do: a pad byte 00 that makes its
// length even belongs to it, and nothing after that is looked at.
TEST(ExpandPackets, ABlockEndingAtItsPacketsTakesItsPadAndNoMore) {
    // 0xFE repeats 0x07 three times, which completes the length 3 at an even offset, so no
    // following byte belongs to the block.
    const Bytes endsEven = {0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 3, 0xFE, 0x07};                   // packets end at 10
    // Two literals and a run of two complete the length 4 at an odd offset, where a single 00 may
    // follow as the pad.
    const Bytes endsOdd = {0x52, 0x4C, 0x45, 0x31, 0, 0, 0, 4, 0x01, 0x07, 0x08, 0xFF, 0x09};  // at 13
    const struct {
        const Bytes& Block;
        // Bytes placed after the packets, standing for whatever comes next in a larger buffer.
        Bytes Tail;
        // The expected return value: the block bytes used, counting a pad. After endsOdd, a tail
        // of 00 00 gives 14, as only the first is taken, and a tail of 01 gives 13.
        std::size_t Length;
    } cases[] = {{endsEven, {}, 10},    {endsEven, {0x00}, 10},      {endsEven, {0xFF, 0xFF}, 10}, {endsOdd, {}, 13},
                 {endsOdd, {0x00}, 14}, {endsOdd, {0x00, 0x00}, 14}, {endsOdd, {0x01}, 13}};
    for (const auto& c : cases) {
        Bytes block = c.Block;
        block.insert(block.end(), c.Tail.begin(), c.Tail.end());
        const RleHead head = ReadRleHead(block);
        // Sized exactly to the length in the head, which the packets must fill.
        Bytes out(head.UncompressedLength);
        EXPECT_EQ(ExpandPackets(block, head, out, RleBlockEnd::AtPackets), c.Length) << c.Tail.size();
        // Walking the packets without output has to find the same end as expanding them.
        EXPECT_EQ(ExpandPackets(block, head, {}, RleBlockEnd::AtPackets), c.Length) << c.Tail.size();
    }
}

}  // namespace
}  // namespace skarvo
