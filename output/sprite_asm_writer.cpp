#include "output/sprite_asm_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/text_format.h"
#include "sprite_format/rle_block.h"

namespace skarvo {
namespace {

constexpr char HexDigitChars[] = "0123456789ABCDEF";

// The two hex digits of every byte value, so that an item is a few copies.
constexpr std::array<std::array<char, 2>, 256> HexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value) {
        pairs[value] = {HexDigitChars[value >> 4], HexDigitChars[value & 0x0F]};
    }
    return pairs;
}();

enum class ItemText { Hex, BitmaskSymbol };

struct DataLineForm {
    std::string_view Directive;
    int32_t ItemSize;
    int32_t ItemsPerLine;
    ItemText Text;
};

std::string_view DirectiveFor(int32_t itemSize) { return itemSize == 1 ? "dc.b" : itemSize == 2 ? "dc.w" : "dc.l"; }

// One item at `to`: "$" and its bytes as big-endian hex digits, or "x" / "0"
// in a bitmask. Returns the position after it.
char* FormatItem(char* to, const uint8_t* item, int32_t itemSize, ItemText text) {
    if (text == ItemText::BitmaskSymbol) {
        bool any = false;
        for (int32_t i = 0; i < itemSize; ++i) any = any || item[i] != 0;
        *to++ = any ? 'x' : '0';
        return to;
    }
    *to++ = '$';
    for (int32_t i = 0; i < itemSize; ++i, to += 2) std::memcpy(to, HexPairs[item[i]].data(), 2);
    return to;
}

// The data lines of one block: a row starts a new line, and so does every
// ItemsPerLine-th item. A compressed block prints its tag and length first and
// its packets as bytes; its row length is NoRows, so only the item count breaks it.
// Each line is formatted straight into the stream's buffer.
void WriteDataLines(OutputStream& stream, std::span<const uint8_t> block, int32_t length, bool compressed,
                    int32_t rowLength, DataLineForm form) {
    int32_t p = 0;
    if (compressed && length >= 8) {
        WriteText(stream, "\tdc.b\t'");
        stream.Write(block.data(), 4);
        WriteText(stream, "'\n");
        WriteText(stream, "\tdc.l\t" + std::to_string(ReadRleHead(block).UncompressedLength) + "\n");
        p = 8;
        form = {"dc.b", 1, 16, ItemText::Hex};
    }
    const std::size_t maxLineBytes = 8 + static_cast<std::size_t>(form.ItemsPerLine) * (2 + 2 * form.ItemSize);
    // A row ends where p reaches nextRowEnd exactly; a row length that is not
    // a whole number of items never ends one.
    int64_t nextRowEnd = rowLength > 0 ? (p / rowLength + 1) * int64_t{rowLength} : -1;
    while (p + form.ItemSize <= length) {
        int32_t count = std::min(form.ItemsPerLine, (length - p) / form.ItemSize);
        bool rowEnds = false;
        if (const int64_t toRowEnd = nextRowEnd - p;
            toRowEnd > 0 && toRowEnd % form.ItemSize == 0 && toRowEnd / form.ItemSize <= count) {
            count = static_cast<int32_t>(toRowEnd / form.ItemSize);
            rowEnds = true;
        }
        char* const start = reinterpret_cast<char*>(stream.Room(maxLineBytes));
        char* to = start;
        *to++ = '\t';
        to = std::copy(form.Directive.begin(), form.Directive.end(), to);
        *to++ = '\t';
        const uint8_t* item = block.data() + p;
        for (int32_t i = 0; i < count; ++i, item += form.ItemSize) {
            if (i > 0) *to++ = ',';
            to = FormatItem(to, item, form.ItemSize, form.Text);
        }
        // The last line of a block may stop short, without a line end of its own.
        if (rowEnds || count == form.ItemsPerLine) *to++ = '\n';
        stream.Advance(static_cast<std::size_t>(to - start));
        p += count * form.ItemSize;
        if (rowEnds) nextRowEnd += rowLength;
    }
    stream.Put('\n');
}

// The pattern's data lines and the closing line feed, without its label.
void WritePatternAsm(OutputStream& stream, std::span<const uint8_t> pattern, const SpriteLayout& layout) {
    const DataLineForm form{DirectiveFor(layout.BytesPerPixel), layout.BytesPerPixel,
                            layout.BytesPerPixel == 1 ? 16 : 8, ItemText::Hex};
    WriteDataLines(stream, pattern, layout.PatternLength, layout.PatternCompressed, layout.PatternRowLength, form);
}

// The whole mask part with its label; nothing for a sprite without mask.
void WriteMaskAsm(OutputStream& stream, std::span<const uint8_t> mask, const SpriteLayout& layout,
                  std::string_view maskLabel, AsmSourceFile& file) {
    if (layout.MaskKind == MaskType::Solid) return;
    DataLineForm form{"dc.b", 1, 16, ItemText::Hex};
    if (layout.MaskKind == MaskType::Bitmask && !layout.MaskCompressed) {
        // x stands for an item with every bit set, whatever its size.
        if (!file.BitmaskSymbolDefined) WriteText(stream, "\nx\tequ\t-1\n\n");
        file.BitmaskSymbolDefined = true;
        form = {DirectiveFor(layout.BytesPerPixel), layout.BytesPerPixel, 32, ItemText::BitmaskSymbol};
    }
    WriteText(stream, maskLabel);
    stream.Put('\n');
    WriteDataLines(stream, mask, layout.MaskLength, layout.MaskCompressed, layout.MaskRowLength, form);
}

}  // namespace

void CheckLabelName(std::string_view labelName) {
    for (const char c : labelName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7F;
        if (!control && c != ';' && c != '|') continue;
        const std::string what = control ? "a control character" : std::string("\"") + c + "\"";
        throw Error("the label name \"" + Printable(labelName) + "\" holds " + what +
                    ", which would change what the assembler source means; choose another name (--name, or the "
                    "Name field)");
    }
}

void WriteSpriteAsm(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view labelName,
                    std::span<const uint8_t> pattern, std::span<const uint8_t> mask) {
    AsmSourceFile file;
    WriteSpriteAsm(stream, layout, flags, labelName, pattern, mask, file);
}

void WriteSpriteAsm(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view labelName,
                    std::span<const uint8_t> pattern, std::span<const uint8_t> mask, AsmSourceFile& file) {
    CheckLabelName(labelName);
    // A sprite may end at an odd address (an alpha mask of odd size).
    if (file.Sprites++ > 0) WriteText(stream, "\teven\n");
    const std::string name(labelName);
    // Labels carry the bit count of a pixel, not the mode number.
    const std::string bits = std::to_string(layout.BytesPerPixel * 8);
    const std::string patternLabel = "s" + bits + "p_" + name;
    const std::string maskLabel = "s" + bits + "m_" + name;

    WriteText(stream, "sp_" + name + "\n");
    WriteText(stream,
              "\tdc.w\t$" + HexDigits(static_cast<uint32_t>(layout.FormWord), 4) + ",$" + HexDigits(flags, 4) + "\n");
    WriteText(stream, "\tdc.w\t" + std::to_string(layout.Width) + "," + std::to_string(layout.Height) + "," +
                          std::to_string(layout.XOrigin) + "," + std::to_string(layout.YOrigin) + "\n");
    WriteText(stream, "\tdc.l\t" + patternLabel + "-*\n");
    WriteText(stream, layout.MaskKind == MaskType::Solid ? "\tdc.l\t0\n" : "\tdc.l\t" + maskLabel + "-*\n");
    WriteText(stream, "\tdc.l\t0\n");
    WriteText(stream, patternLabel + "\n");
    WritePatternAsm(stream, pattern, layout);
    WriteMaskAsm(stream, mask, layout, maskLabel, file);
    stream.Flush();
}

}  // namespace skarvo
