#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skarvo {

// The last count upper-case hexadecimal digits of value, leading zeros kept:
// HexDigits(0xE0, 4) is "00E0".
std::string HexDigits(uint32_t value, int count);

// A 16-bit value as a message shows it: "0x0220".
std::string HexWord(uint32_t value);

// "1 byte", "24 bytes": a count and its unit, in the plural where it needs one.
std::string CountOf(std::size_t count, std::string_view unit);

// A width and height as messages show them: "32 x 16".
std::string SizeText(int64_t width, int64_t height);

// The text with control characters written as escapes (\n, \t, \x1B), so
// that a file name printed to a terminal cannot move its cursor or set its
// colours, and a line break in a name shows as one.
std::string Printable(std::string_view text);

}  // namespace skarvo
