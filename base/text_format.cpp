/*
 * Builds the short texts that messages are put together from, with HexDigits as the shared base of
 * HexWord and of Printable's escapes.
 */
#include "base/text_format.h"

namespace skarvo {

std::string HexDigits(uint32_t value, int count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits(static_cast<std::size_t>(count), '0');
    // Fills from the right, four bits a step, so higher digits drop out: 0x12345 with count 4
    // gives "2345".
    for (int i = count - 1; i >= 0; --i, value >>= 4) digits[static_cast<std::size_t>(i)] = Digits[value & 0x0F];
    return digits;
}

std::string HexWord(uint32_t value) { return "0x" + HexDigits(value, 4); }

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string CountOf(std::size_t count, std::string_view unit) {
    std::string text = std::to_string(count) + " ";
    text += unit;
    if (count != 1) text += "s";
    return text;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, since a negative char would fail the test below: bytes from 0x80 up pass
        // unchanged, which keeps UTF-8 names whole.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x" + HexDigits(byte, 2);
        }
    }
    return out;
}

}  // namespace skarvo
