#include "output/sprite_asm_writer.h"

#include <array>
#include <string>

namespace skarvo {
namespace {

constexpr char HexDigitChars[] = "0123456789ABCDEF";

enum class ItemText { Hex, BitmaskSymbol };

struct DataLineForm {
    std::string_view Directive;
    int32_t ItemSize;
    int32_t ItemsPerLine;
    ItemText Text;
};

std::string_view DirectiveFor(int32_t itemSize) {
    return itemSize == 1 ? "dc.b" : itemSize == 2 ? "dc.w" : "dc.l";
}

// One item: "$" and its bytes as big-endian hex digits, or "x" / "0" in a bitmask.
void WriteItem(OutputStream& stream, const uint8_t* item, int32_t itemSize, ItemText text) {
    if (text == ItemText::BitmaskSymbol) {
        bool any = false;
        for (int32_t i = 0; i < itemSize; ++i) any = any || item[i] != 0;
        stream.Put(any ? 'x' : '0');
        return;
    }
    std::array<char, 9> digits{};
    digits[0] = '$';
    for (int32_t i = 0; i < itemSize; ++i) {
        digits[static_cast<std::size_t>(1 + 2 * i)] = HexDigitChars[item[i] >> 4];
        digits[static_cast<std::size_t>(2 + 2 * i)] = HexDigitChars[item[i] & 0x0F];
    }
    stream.Write(reinterpret_cast<const uint8_t*>(digits.data()), static_cast<std::size_t>(1 + 2 * itemSize));
}

// The data lines of one block: a row starts a new line, and so does every
// ItemsPerLine-th item. A compressed block prints its tag and length first and
// its packets as bytes; its row length is NoRows, so only the item count breaks it.
void WriteDataLines(OutputStream& stream, std::span<const uint8_t> block, int32_t length, bool compressed,
                    int32_t rowLength, DataLineForm form) {
    int32_t p = 0;
    if (compressed && length >= 8) {
        WriteText(stream, "\tdc.b\t'");
        stream.Write(block.data(), 4);
        WriteText(stream, "'\n");
        const uint32_t uncompressed = uint32_t{block[4]} << 24 | uint32_t{block[5]} << 16 |
                                      uint32_t{block[6]} << 8 | uint32_t{block[7]};
        WriteText(stream, "\tdc.l\t" + std::to_string(uncompressed) + "\n");
        p = 8;
        form = {"dc.b", 1, 16, ItemText::Hex};
    }
    // p is a multiple of the row length exactly when it reaches the next row end.
    int64_t nextRowEnd = rowLength > 0 ? (p / rowLength + 1) * int64_t{rowLength} : -1;
    int32_t onLine = 0;
    while (p + form.ItemSize <= length) {
        if (onLine == 0) {
            stream.Put('\t');
            stream.Write(form.Directive);
            stream.Put('\t');
        } else {
            stream.Put(',');
        }
        WriteItem(stream, block.data() + p, form.ItemSize, form.Text);
        p += form.ItemSize;
        ++onLine;
        const bool rowEnds = p == nextRowEnd;
        if (rowEnds) nextRowEnd += rowLength;
        if (onLine == form.ItemsPerLine || rowEnds) {
            stream.Put('\n');
            onLine = 0;
        }
    }
    stream.Put('\n');
}

}  // namespace

std::string HexDigits(uint32_t value, int count) {
    std::string digits(static_cast<std::size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i, value >>= 4) {
        digits[static_cast<std::size_t>(i)] = HexDigitChars[value & 0x0F];
    }
    return digits;
}

void WritePatternAsm(OutputStream& stream, std::span<const uint8_t> pattern, const SpriteLayout& layout) {
    const DataLineForm form{DirectiveFor(layout.BytesPerPixel), layout.BytesPerPixel,
                            layout.BytesPerPixel == 1 ? 16 : 8, ItemText::Hex};
    WriteDataLines(stream, pattern, layout.PatternLength, layout.PatternCompressed, layout.PatternRowLength, form);
}

void WriteMaskAsm(OutputStream& stream, std::span<const uint8_t> mask, const SpriteLayout& layout,
                  std::string_view maskLabel) {
    if (layout.MaskKind == MaskType::Solid) return;
    DataLineForm form{"dc.b", 1, 16, ItemText::Hex};
    if (layout.MaskKind == MaskType::Bitmask && !layout.MaskCompressed) {
        // x stands for an item with every bit set, whatever its size.
        WriteText(stream, "\nx\tequ\t-1\n\n");
        form = {DirectiveFor(layout.BytesPerPixel), layout.BytesPerPixel, 32, ItemText::BitmaskSymbol};
    }
    WriteText(stream, maskLabel);
    stream.Put('\n');
    WriteDataLines(stream, mask, layout.MaskLength, layout.MaskCompressed, layout.MaskRowLength, form);
}

void WriteSpriteAsm(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view labelName,
                    std::span<const uint8_t> pattern, std::span<const uint8_t> mask) {
    const std::string name(labelName);
    // Labels carry the bit count of a pixel, not the mode number.
    const std::string bits = std::to_string(layout.BytesPerPixel * 8);
    const std::string patternLabel = "s" + bits + "p_" + name;
    const std::string maskLabel = "s" + bits + "m_" + name;

    WriteText(stream, "sp_" + name + "\n");
    WriteText(stream, "\tdc.w\t$" + HexDigits(static_cast<uint32_t>(layout.FormWord), 4) + ",$" +
                          HexDigits(flags, 4) + "\n");
    WriteText(stream, "\tdc.w\t" + std::to_string(layout.Width) + "," + std::to_string(layout.Height) + "," +
                          std::to_string(layout.XOrigin) + "," + std::to_string(layout.YOrigin) + "\n");
    WriteText(stream, "\tdc.l\t" + patternLabel + "-*\n");
    WriteText(stream, layout.MaskKind == MaskType::Solid ? "\tdc.l\t0\n" : "\tdc.l\t" + maskLabel + "-*\n");
    WriteText(stream, "\tdc.l\t0\n");
    WriteText(stream, patternLabel + "\n");
    WritePatternAsm(stream, pattern, layout);
    WriteMaskAsm(stream, mask, layout, maskLabel);
    stream.Flush();
}

}  // namespace skarvo
