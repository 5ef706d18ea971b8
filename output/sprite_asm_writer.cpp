#include "output/sprite_asm_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/error.h"
#include "base/text_format.h"
#include "sprite_format/rle_block.h"

namespace skarvo {
namespace {

constexpr char HexDigitChars[] = "0123456789ABCDEF";

// Four characters for each byte value, copied as one word: "$XX," for an
// item's first byte and "XX," for each byte after it, whose digits land on
// the comma before. The last character of "XX," is overwritten by the next
// item, or is one byte past the line.
using HexWord = std::array<char, 4>;
constexpr auto MakeHexWords(bool first) {
    std::array<HexWord, 256> words{};
    for (std::size_t value = 0; value < words.size(); ++value) {
        const char high = HexDigitChars[value >> 4];
        const char low = HexDigitChars[value & 0x0F];
        words[value] = first ? HexWord{'$', high, low, ','} : HexWord{high, low, ',', 0};
    }
    return words;
}
constexpr std::array<HexWord, 256> FirstByteWords = MakeHexWords(true);
constexpr std::array<HexWord, 256> NextByteWords = MakeHexWords(false);

enum class ItemText { Hex, BitmaskSymbol };

struct DataLineForm {
    std::string_view Directive;
    int32_t ItemSize;
    int32_t ItemsPerLine;
    ItemText Text;
};

std::string_view DirectiveFor(int32_t itemSize) { return itemSize == 1 ? "dc.b" : itemSize == 2 ? "dc.w" : "dc.l"; }

#if defined(__SSE2__)
// Sixteen byte items at once, "$XX," each: nearly every line of a
// compressed block, which makes up most of a large sprite's text.
char* FormatSixteenBytes(char* to, const uint8_t* item) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(item));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const auto digits = [](__m128i values) {
        const __m128i letters = _mm_cmpgt_epi8(values, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')),
                            _mm_and_si128(letters, _mm_set1_epi8('A' - '0' - 10)));
    };
    const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i low = digits(_mm_and_si128(bytes, nibble));
    // Each item's two digits in the middle of a word framed by "$" and ",".
    const __m128i frame = _mm_set1_epi32((',' << 24) | '$');
    const __m128i zero = _mm_setzero_si128();
    const auto store = [&](char* at, __m128i pairs) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(pairs, zero), 8), frame));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16),
                         _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(pairs, zero), 8), frame));
    };
    store(to, _mm_unpacklo_epi8(high, low));
    store(to + 32, _mm_unpackhi_epi8(high, low));
    return to + 64;
}
#endif

// count items at `to`, each followed by a comma: "$" and its bytes as
// big-endian hex digits, or "x" / "0" in a bitmask. Writes up to one byte
// past the last comma. Returns the position after that comma.
template <int32_t ItemSize, ItemText Text>
char* FormatItems(char* to, const uint8_t* item, int32_t count) {
#if defined(__SSE2__)
    if constexpr (ItemSize == 1 && Text == ItemText::Hex) {
        if (count == 16) return FormatSixteenBytes(to, item);
    }
#endif
    for (int32_t i = 0; i < count; ++i, item += ItemSize) {
        if constexpr (Text == ItemText::BitmaskSymbol) {
            bool any = false;
            for (int32_t b = 0; b < ItemSize; ++b) any = any || item[b] != 0;
            *to++ = any ? 'x' : '0';
            *to++ = ',';
        } else {
            std::memcpy(to, FirstByteWords[item[0]].data(), 4);
            for (int32_t b = 1; b < ItemSize; ++b) std::memcpy(to + 1 + 2 * b, NextByteWords[item[b]].data(), 4);
            to += 2 + 2 * ItemSize;
        }
    }
    return to;
}

// The data lines from position p on: a row starts a new line, and so does
// every itemsPerLine-th item. Each line is formatted straight into the
// stream's buffer.
template <int32_t ItemSize, ItemText Text>
void WriteItemLines(OutputStream& stream, const uint8_t* block, int32_t p, int32_t length, int32_t rowLength,
                    std::string_view directive, int32_t itemsPerLine) {
    constexpr std::size_t itemBytes = Text == ItemText::Hex ? 2 + 2 * ItemSize : 2;
    const std::size_t maxLineBytes = 8 + static_cast<std::size_t>(itemsPerLine) * itemBytes;
    // A row ends where p reaches nextRowEnd exactly; a row length that is not
    // a whole number of items never ends one.
    int64_t nextRowEnd = rowLength > 0 ? (p / rowLength + 1) * int64_t{rowLength} : -1;
    while (p + ItemSize <= length) {
        int32_t count = std::min(itemsPerLine, (length - p) / ItemSize);
        bool rowEnds = false;
        if (const int64_t toRowEnd = nextRowEnd - p;
            toRowEnd > 0 && toRowEnd % ItemSize == 0 && toRowEnd / ItemSize <= count) {
            count = static_cast<int32_t>(toRowEnd / ItemSize);
            rowEnds = true;
        }
        char* const start = reinterpret_cast<char*>(stream.Room(maxLineBytes));
        char* to = start;
        *to++ = '\t';
        to = std::copy(directive.begin(), directive.end(), to);
        *to++ = '\t';
        to = FormatItems<ItemSize, Text>(to, block + p, count);
        // The comma after the last item becomes the line end; the last line
        // of a block may stop short, without a line end of its own.
        if (rowEnds || count == itemsPerLine) {
            to[-1] = '\n';
        } else if (count > 0) {
            --to;
        }
        stream.Advance(static_cast<std::size_t>(to - start));
        p += count * ItemSize;
        if (rowEnds) nextRowEnd += rowLength;
    }
}

// The data lines of one block. A compressed block prints its tag and length
// first and its packets as bytes; its row length is NoRows, so only the item
// count breaks it.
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
    const auto write = [&]<int32_t ItemSize, ItemText Text>() {
        WriteItemLines<ItemSize, Text>(stream, block.data(), p, length, rowLength, form.Directive, form.ItemsPerLine);
    };
    const bool hex = form.Text == ItemText::Hex;
    switch (form.ItemSize) {
        case 1: hex ? write.operator()<1, ItemText::Hex>() : write.operator()<1, ItemText::BitmaskSymbol>(); break;
        case 2: hex ? write.operator()<2, ItemText::Hex>() : write.operator()<2, ItemText::BitmaskSymbol>(); break;
        default: hex ? write.operator()<4, ItemText::Hex>() : write.operator()<4, ItemText::BitmaskSymbol>(); break;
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

// The label name never stands first in a symbol: every label starts with a
// prefix ("sp_", "s16p_", ...). After the first place, the assembler in MRI
// mode takes these; any other character ends the symbol or is an error.
bool IsLabelChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$' || c == '?' || byte >= 0x80;
}

}  // namespace

std::string AsmLabelName(std::string_view text) {
    std::string name(text);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !IsLabelChar(c); }, '_');
    return name;
}

void CheckLabelName(std::string_view labelName) {
    const auto refused = std::find_if_not(labelName.begin(), labelName.end(), IsLabelChar);
    if (refused == labelName.end()) return;
    const auto byte = static_cast<unsigned char>(*refused);
    const std::string what = byte < 0x20 || byte == 0x7F ? "a control character"
                             : *refused == ' '           ? "a blank"
                                                         : std::string("\"") + *refused + "\"";
    throw Error("the label name \"" + Printable(labelName) + "\" holds " + what +
                ", which the assembler does not read as part of a label (only letters, digits, _ . $ ? and non-ASCII "
                "characters); choose another name (--name, or the Name field)");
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
