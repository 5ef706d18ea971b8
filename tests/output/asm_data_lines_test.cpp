#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/sprite_layout.h"
#include "output/sprite_asm_writer.h"
#include "tests/support/memory_sink.h"

namespace skarvo {
namespace {

// The shapes of data lines that the line loop handles apart: lines cut
// short by a row end or by the end of the block, rows that end on a line
// end, rows that are no whole number of items, every item size, compressed
// blocks, bitmask symbols, tiny and empty blocks.
struct LinesCase {
    const char* Name;
    int32_t ItemSize;
    int32_t Length;
    int32_t RowLength;  // 0: NoRows
    bool Compressed = false;
    bool Bitmask = false;
};

std::vector<uint8_t> Bytes(int32_t length, bool sparse) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = sparse ? static_cast<uint8_t>(i % 3 == 1 ? 0 : 1 << (i % 8)) : static_cast<uint8_t>(i * 37 + 11);
    }
    return bytes;
}

std::string Directive(int32_t itemSize) { return itemSize == 1 ? "dc.b" : itemSize == 2 ? "dc.w" : "dc.l"; }

std::string Item(const uint8_t* item, int32_t size, bool bitmask) {
    std::string text = bitmask ? "" : "$";
    bool any = false;
    for (int32_t i = 0; i < size; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", item[i]);
        text += digits;
        any = any || item[i] != 0;
    }
    return bitmask ? (any ? "x" : "0") : text;
}

// The lines as the rules say, row by row: a row is cut into lines of
// perLine items, and every line ends with a line feed except a short last
// one that a row end does not close; a whole block is one row when its row
// length is no whole number of items. Bytes after the last whole item are
// left out; an empty line ends the block.
std::string ExpectedLines(const std::vector<uint8_t>& bytes, int32_t itemSize, int32_t perLine, int32_t rowLength,
                          bool bitmask) {
    const int32_t usable = static_cast<int32_t>(bytes.size()) / itemSize * itemSize;
    const bool rows = rowLength > 0 && rowLength % itemSize == 0;
    const int32_t rowBytes = rows ? rowLength : usable;
    std::string text;
    for (int32_t rowStart = 0; rowStart < usable; rowStart += rowBytes) {
        const int32_t rowEnd = std::min(rowStart + rowBytes, usable);
        const bool closed = rows && rowEnd - rowStart == rowLength;
        for (int32_t lineStart = rowStart; lineStart < rowEnd; lineStart += perLine * itemSize) {
            const int32_t lineEnd = std::min(lineStart + perLine * itemSize, rowEnd);
            text += "\t" + Directive(itemSize) + "\t";
            for (int32_t p = lineStart; p < lineEnd; p += itemSize) {
                if (p > lineStart) text += ",";
                text += Item(bytes.data() + p, itemSize, bitmask);
            }
            if (lineEnd - lineStart == perLine * itemSize || (closed && lineEnd == rowEnd)) text += "\n";
        }
    }
    return text + "\n";
}

std::string Written(const SpriteLayout& layout, const std::vector<uint8_t>& pattern, const std::vector<uint8_t>& mask) {
    test::MemorySink sink;
    OutputStream stream(sink);
    WriteSpriteAsm(stream, layout, 0, "t", pattern, mask);
    return {sink.Bytes().begin(), sink.Bytes().end()};
}

// What follows the label line.
std::string After(const std::string& file, const std::string& label) {
    const std::size_t at = file.find("\n" + label + "\n");
    return at == std::string::npos ? "(no " + label + ")" : file.substr(at + label.size() + 2);
}

class AsmDataLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(AsmDataLines, FollowTheRowsAndTheItemLimit) {
    const LinesCase& c = GetParam();
    SpriteLayout layout;
    layout.BytesPerPixel = c.ItemSize;
    const std::string bits = std::to_string(c.ItemSize * 8);
    std::vector<uint8_t> block = Bytes(c.Length, c.Bitmask);
    std::string expected;
    if (c.Compressed) {
        // A tag and the uncompressed length, then the packets as bytes.
        const uint8_t head[8] = {'R', 'L', 'E', static_cast<uint8_t>('0' + c.ItemSize), 0x00, 0x01, 0x02, 0x03};
        std::copy(std::begin(head), std::end(head), block.begin());
        expected = "\tdc.b\t'RLE" + std::to_string(c.ItemSize) + "'\n\tdc.l\t66051\n" +
                   ExpectedLines({block.begin() + 8, block.end()}, 1, 16, 0, false);
    } else {
        expected = ExpectedLines(block, c.ItemSize, c.Bitmask ? 32 : c.ItemSize == 1 ? 16 : 8, c.RowLength, c.Bitmask);
    }
    const int32_t rowLength = c.RowLength == 0 ? NoRows : c.RowLength;
    if (c.Bitmask) {
        layout.MaskKind = MaskType::Bitmask;
        layout.MaskLength = c.Length;
        layout.MaskRowLength = rowLength;
        layout.PatternLength = c.ItemSize;
        layout.PatternRowLength = c.ItemSize;
        const std::string file = Written(layout, std::vector<uint8_t>(static_cast<std::size_t>(c.ItemSize), 1), block);
        EXPECT_EQ(After(file, "s" + bits + "m_t"), expected);
    } else {
        layout.MaskKind = MaskType::Solid;
        layout.PatternLength = c.Length;
        layout.PatternRowLength = rowLength;
        layout.PatternCompressed = c.Compressed;
        EXPECT_EQ(After(Written(layout, block, {}), "s" + bits + "p_t"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryShape, AsmDataLines,
    ::testing::Values(
        LinesCase{"EmptyBlock", 1, 0, 0}, LinesCase{"OneByte", 1, 1, 0}, LinesCase{"BytesShortOfALine", 1, 15, 0},
        LinesCase{"BytesOneLine", 1, 16, 0}, LinesCase{"BytesOneOver", 1, 17, 0},
        LinesCase{"BytesManyLines", 1, 16 * 40 + 9, 0}, LinesCase{"ByteRowsOfThree", 1, 31, 3},
        LinesCase{"ByteRowsOnLineEnds", 1, 64, 16}, LinesCase{"ByteRowsAcrossLines", 1, 70, 20},
        LinesCase{"ByteRowEndsTheBlock", 1, 40, 20}, LinesCase{"WordTooShortForAnItem", 2, 1, 0},
        LinesCase{"WordsWithAByteOver", 2, 19, 0}, LinesCase{"WordRowsOfThree", 2, 30, 6},
        LinesCase{"WordRowsOfNine", 2, 54, 18}, LinesCase{"WordRowsOfHalfItems", 2, 30, 7},
        LinesCase{"WordRowsOnLineEnds", 2, 64, 16}, LinesCase{"LongOne", 4, 4, 0},
        LinesCase{"LongsWithThreeBytesOver", 4, 39, 0}, LinesCase{"LongRowsOfThree", 4, 60, 12},
        LinesCase{"LongRowsOfEleven", 4, 132, 44}, LinesCase{"LongRowsOfEight", 4, 96, 32},
        LinesCase{"LongRowsNotWhole", 4, 48, 6}, LinesCase{"CompressedEmpty", 2, 8, 0, true},
        LinesCase{"CompressedOnePacketByte", 2, 9, 0, true}, LinesCase{"CompressedOneLine", 4, 24, 0, true},
        LinesCase{"CompressedOddTail", 1, 8 + 16 * 5 + 3, 0, true}, LinesCase{"BitmaskBytes", 1, 70, 0, false, true},
        LinesCase{"BitmaskByteRows", 1, 80, 20, false, true}, LinesCase{"BitmaskWordRows", 2, 100, 10, false, true},
        LinesCase{"BitmaskLongRows", 4, 280, 136, false, true},
        LinesCase{"BitmaskLongsOnLineEnds", 4, 256, 128, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace skarvo
