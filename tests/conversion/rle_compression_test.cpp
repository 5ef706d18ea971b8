/*
 * Checks the RLE compressor against hand-worked blocks and against its own inverse. CompressRLE
 * replaces a block in its buffer and updates the length, or returns false and leaves both alone
 * when packing does not pay. ExpandRLE must then restore the original bytes. The later tests take
 * plain CompressRLE as the reference and demand identical results with lent scratch memory and
 * from RleStream, which packs a block while it is still being written. The random generators have
 * fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <vector>

#include "conversion/rle_compression.h"
#include "sprite_format/rle_block.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(std::size_t count, uint8_t value) { return Bytes(count, value); }
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// The 8 bytes in front of the packets. The digit is the item size as a character, and the length
// is that of the unpacked block, high byte first: 300 gives 00 00 01 2C.
Bytes Header(uint8_t digit, uint32_t length) {
    return {0x52,           0x4C, 0x45, digit, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
            uint8_t(length)};
}
Bytes Ascending(uint8_t from, uint8_t to) {
    Bytes bytes;
    // The counter is an int because a uint8_t would wrap round and never end the loop when to is
    // 255.
    for (int v = from; v <= to; ++v) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Packing pays only if the header and packets, before padding, are shorter than the block. Ten
// equal bytes need 8 + 2 = 10 and stay as they are, while eleven also need 10 and are packed.
struct RleCase {
    const char* Name;
    Bytes Block;
    int32_t ItemSize;
    Bytes Expected;  // empty: the block stays as it was
};

TEST(CompressRLE, WorkedExamplesAndEdgeCases) {
    // A control byte c up to 0x7F is followed by c + 1 literal items, and one from 0x81 is
    // followed by a single item that is repeated 257 - c times. So 0xF1 means 16 copies, 0x02
    // means 3 literals, and 300 equal items become 128 + 128 + 44, or 0x81, 0x81, 0xD5. An odd
    // total gets one zero byte at the end: six 2-byte items need 8 + 3 = 11 bytes, padded to 12.
    const std::vector<RleCase> cases = {
        {"mixed runs and literals", Join({Repeat(16, 0), {0x11, 0x22, 0x33}, Repeat(4, 0x44), {0x55}}), 1,
         Join({Header('1', 24), {0xF1, 0x00, 0x02, 0x11, 0x22, 0x33, 0xFD, 0x44, 0x00, 0x55}})},
        {"Mode32 row with pad byte",
         Join({Repeat(16, 0), {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0xFF, 0xFF, 0x1F, 0x00}}), 2,
         Join({Header('2', 26), {0xF9, 0x00, 0x00, 0xFE, 0x00, 0xF8, 0x01, 0xFF, 0xFF, 0x1F, 0x00, 0x00}})},
        {"pairs do not pay", {1, 1, 2, 2, 3, 3}, 1, {}},
        {"ten equal items do not pay", Repeat(10, 0xAA), 1, {}},
        {"eleven equal items pay", Repeat(11, 0xAA), 1, Join({Header('1', 11), {0xF6, 0xAA}})},
        {"padded to the same length still counts", Bytes{5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6}, 2,
         Join({Header('2', 12), {0xFB, 0x05, 0x06, 0x00}})},
        {"4-byte items", Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 4,
         Join({Header('4', 16), {0xFD, 1, 2, 3, 4, 0x00}})},
        {"runs beyond 128 items", Repeat(300, 7), 1, Join({Header('1', 300), {0x81, 0x07, 0x81, 0x07, 0xD5, 0x07}})},
        {"a remainder of one joins the literals", Join({Repeat(129, 7), {0x01}, Repeat(10, 9)}), 1,
         Join({Header('1', 140), {0x81, 0x07, 0x01, 0x07, 0x01, 0xF7, 0x09, 0x00}})},
        {"literals flush in chunks of 128", Join({Ascending(1, 200), Repeat(100, 0)}), 1,
         Join({Header('1', 300), {0x7F}, Ascending(1, 128), {0x47}, Ascending(129, 200), {0x9D, 0x00}})},
        {"a pair inside literals is a repeat", Join({Repeat(20, 9), {0x41, 0x42, 0x42, 0x43}}), 1,
         Join({Header('1', 24), {0xED, 0x09, 0x00, 0x41, 0xFF, 0x42, 0x00, 0x43}})},
        {"empty block", {}, 1, {}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes buffer = c.Block;
        auto length = static_cast<int32_t>(buffer.size());
        const bool compressed = CompressRLE(buffer, length, c.ItemSize, true);
        if (c.Expected.empty()) {
            EXPECT_FALSE(compressed);
            // A refused block must keep its length as well as its bytes, since the caller goes on
            // using both.
            EXPECT_EQ(length, static_cast<int32_t>(c.Block.size()));
            EXPECT_EQ(buffer, c.Block);
        } else {
            ASSERT_TRUE(compressed);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), c.Expected);
            // The expanded block must not contain the pad byte, although it is passed in with the
            // packets.
            EXPECT_EQ(ExpandRLE(Bytes(buffer.begin(), buffer.begin() + length)), c.Block);
        }
    }
}

TEST(CompressRLE, DoesNothingWhenSwitchedOff) {
    Bytes buffer = Repeat(64, 0);
    int32_t length = 64;
    EXPECT_FALSE(CompressRLE(buffer, length, 1, false));
    EXPECT_EQ(length, 64);
    EXPECT_EQ(buffer, Repeat(64, 0));
}

// Any block, expanded by the reading rule, gives back exactly what was compressed.
TEST(CompressRLE, RoundTripsRandomBlocks) {
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        const int32_t itemSize = std::array{1, 2, 4}[round % 3];
        const int32_t items = static_cast<int32_t>(random() % 700);
        const uint32_t alphabet = 1 + random() % 4;  // few values make runs likely
        Bytes block;
        for (int32_t i = 0; i < items;) {
            // Odd rounds use runs of 1 to 3 items, near the point where a repeat begins, and even
            // rounds up to 200, beyond the 128 that one packet holds.
            const int32_t run = 1 + static_cast<int32_t>(random() % (round % 2 ? 3 : 200));
            const uint32_t value = random() % alphabet;
            for (int32_t k = 0; k < run && i < items; ++k, ++i) {
                // Adding b makes the bytes within an item differ, so comparing bytes instead of
                // whole items would show up as an error.
                for (int32_t b = 0; b < itemSize; ++b) block.push_back(static_cast<uint8_t>(value * 37 + b));
            }
        }
        Bytes buffer = block;
        auto length = static_cast<int32_t>(buffer.size());
        if (CompressRLE(buffer, length, itemSize, true)) {
            ASSERT_EQ(length % 2, 0);
            // The padded result may equal the block's length but not exceed it, so it fits in the
            // same buffer.
            ASSERT_LE(length, static_cast<int32_t>(block.size()));
            ASSERT_EQ(ExpandRLE(Bytes(buffer.begin(), buffer.begin() + length)), block) << "round " << round;
        } else {
            ASSERT_EQ(buffer, block);
        }
    }
}

// Packets collected in lent memory, the least that may be lent, give the
// same block as in memory of the compressor's own, and nothing beyond the
// lent memory is written.
TEST(CompressRLE, LentScratchGivesTheSameBytes) {
    std::mt19937 random(99);
    constexpr uint8_t untouched = 0xA5;
    for (int round = 0; round < 300; ++round) {
        const int32_t itemSize = std::array{1, 2, 4}[round % 3];
        // Rounded down to whole items: 4999 with 4-byte items becomes 4996.
        const auto length = static_cast<int32_t>(random() % 6000) / itemSize * itemSize;
        Bytes block;
        while (static_cast<int32_t>(block.size()) < length) {
            // Long runs, short runs and noise, so that some blocks pay and some do not.
            const uint32_t run = round % 5 == 0 ? 1 : 1 + random() % 300;
            const auto value = static_cast<uint8_t>(random() % (round % 4 == 0 ? 256 : 3));
            for (uint32_t k = 0; k < run * static_cast<uint32_t>(itemSize); ++k) block.push_back(value);
        }
        // The last run may overshoot the wanted length.
        block.resize(static_cast<std::size_t>(length));

        Bytes expected = block;
        int32_t expectedLength = length;
        const bool expectCompressed = CompressRLE(expected, expectedLength, itemSize, true);

        Bytes buffer = block;
        const auto scratchBytes = static_cast<std::size_t>(RleScratchBytes(length));
        // The 64 extra bytes lie outside the span that is lent and show any write past its end.
        Bytes lent(scratchBytes + 64, untouched);
        int32_t gotLength = length;
        ASSERT_EQ(CompressRLE(buffer, gotLength, itemSize, true, std::span(lent).first(scratchBytes)), expectCompressed)
            << "round " << round;
        ASSERT_EQ(gotLength, expectedLength) << "round " << round;
        // Whole buffers are compared, so the bytes after the packed length must agree too.
        ASSERT_EQ(buffer, expected) << "round " << round;
        ASSERT_EQ(Bytes(lent.begin() + static_cast<std::ptrdiff_t>(scratchBytes), lent.end()), Bytes(64, untouched))
            << "round " << round;
    }
}

// A block compressed while it is written, in steps of any size and with the
// scratch memory freed only bit by bit (as the rows of a decoded image are
// once built): the same bytes as compressing it whole, no scratch byte
// written before it is free, and no block byte read before it is written
// (bytes not yet written hold garbage that would show in the packets).
TEST(RleStream, CompressingWhileWritingGivesTheSameBytes) {
    std::mt19937 random(7);
    constexpr uint8_t untouched = 0xA5;
    for (int round = 0; round < 300; ++round) {
        const int32_t itemSize = std::array{1, 2, 4}[round % 3];
        const auto length = static_cast<int32_t>(random() % 9000) / itemSize * itemSize;
        Bytes block;
        while (static_cast<int32_t>(block.size()) < length) {
            const uint32_t run = round % 5 == 0 ? 1 : 1 + random() % 300;
            const auto value = static_cast<uint8_t>(random() % (round % 4 == 0 ? 256 : 3));
            for (uint32_t k = 0; k < run * static_cast<uint32_t>(itemSize); ++k) block.push_back(value);
        }
        block.resize(static_cast<std::size_t>(length));
        Bytes expected = block;
        int32_t expectedLength = length;
        const bool expectCompressed = CompressRLE(expected, expectedLength, itemSize, true);

        Bytes buffer(block.size());
        for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(random());
        const auto scratchBytes = static_cast<std::size_t>(RleScratchBytes(length));
        Bytes scratch(scratchBytes, untouched);
        // The stream is set up over a buffer that is not yet filled. Advance then reports
        // progress, and Finish comes last and gives the result and the final length.
        RleStream stream(buffer, length, itemSize, scratch);
        // Free scratch at a half to twice the written bytes, as an image's rows are to a block's.
        const double freeRatio = 0.5 + (round % 4) * 0.5;
        int64_t written = 0;
        while (written < length) {
            const int64_t step = std::min<int64_t>(length - written, 1 + random() % 700);
            std::copy_n(block.begin() + written, step, buffer.begin() + written);
            written += step;
            // Both values passed to Advance are totals from the start, not steps. The free part is
            // capped because twice the written bytes can exceed the scratch memory.
            const auto freeBytes =
                std::min(static_cast<int64_t>(scratchBytes), static_cast<int64_t>(written * freeRatio));
            stream.Advance(written, freeBytes);
            // Tested after each Advance, while the bytes beyond freeBytes still count as in use.
            ASSERT_TRUE(
                std::all_of(scratch.begin() + freeBytes, scratch.end(), [](uint8_t b) { return b == untouched; }))
                << "round " << round;
        }
        int32_t gotLength = length;
        // With a length of 0 the loop does not run, so Finish must also work without any Advance.
        ASSERT_EQ(stream.Finish(gotLength), expectCompressed) << "round " << round;
        ASSERT_EQ(gotLength, expectedLength) << "round " << round;
        ASSERT_EQ(buffer, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace skarvo
