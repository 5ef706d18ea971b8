#include "base/text_format.h"

namespace skarvo {

std::string HexDigits(uint32_t value, int count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits(static_cast<std::size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i, value >>= 4) digits[static_cast<std::size_t>(i)] = Digits[value & 0x0F];
    return digits;
}

std::string HexWord(uint32_t value) { return "0x" + HexDigits(value, 4); }

std::string CountOf(std::size_t count, std::string_view unit) {
    std::string text = std::to_string(count) + " ";
    text += unit;
    if (count != 1) text += "s";
    return text;
}

}  // namespace skarvo
