/*
 * Compares exact strings to pin down fixed-width hexadecimal, counts with their unit, and the
 * escaping of control characters.
 */
#include <gtest/gtest.h>

#include "base/text_format.h"

namespace skarvo {
namespace {

TEST(HexDigits, KeepsTheLastDigitsWithLeadingZeros) {
    EXPECT_EQ(HexDigits(0x220, 4), "0220");
    EXPECT_EQ(HexDigits(0xE0, 4), "00E0");
    EXPECT_EQ(HexDigits(0xF1, 2), "F1");
    // Digits beyond the width are dropped from the left, so 0x12345678 at width 2 keeps only 78.
    EXPECT_EQ(HexDigits(0x12345678, 2), "78");
    EXPECT_EQ(HexDigits(0xFFFFFFFF, 8), "FFFFFFFF");
}

TEST(CountOf, PutsTheUnitInThePluralExceptForOne) {
    EXPECT_EQ(CountOf(0, "byte"), "0 bytes");
    EXPECT_EQ(CountOf(1, "byte"), "1 byte");
    EXPECT_EQ(CountOf(24, "pixel"), "24 pixels");
}

TEST(Printable, EscapesControlCharactersAndKeepsEverythingElse) {
    EXPECT_EQ(Printable("ship.png"), "ship.png");
    EXPECT_EQ(Printable("\xC3\x84rger.png"), "\xC3\x84rger.png");  // UTF-8 stays
    // The expected text holds a backslash and a letter, not the control character.
    EXPECT_EQ(Printable("a\nb\tc"), "a\\nb\\tc");
    EXPECT_EQ(Printable("\x1B[31mred\x7F"), "\\x1B[31mred\\x7F");
}

}  // namespace
}  // namespace skarvo
