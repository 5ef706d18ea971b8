/*
 * Checks how a parsed sprite becomes an RGBA picture: colours for the one-, two- and four-byte
 * modes, alpha from either kind of mask, and refusal of blocks of the wrong size. MakeSprite
 * builds the parsed form directly, so no file has to be encoded, and Pixels copies the result out
 * for comparison. The AuroraColour tests cover the palette that the one-byte mode relies on.
 */
#include "sprite_format/sprite_to_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "sprite_format/aurora_colour_table.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Makes a single row and does not compare the block sizes with the width, which lets a test hand
// over blocks that do not fit.
SpriteFile MakeSprite(ColourMode colour, MaskType mask, int32_t width, Bytes pattern, Bytes maskBytes) {
    SpriteFile sprite;
    const ColourModeInfo info = DescribeColourMode(colour);
    sprite.Colour = colour;
    sprite.Mode = info.Mode;
    sprite.BytesPerPixel = info.BytesPerPixel;
    sprite.MaskKind = mask;
    sprite.Width = width;
    sprite.Height = 1;
    sprite.Pattern = std::move(pattern);
    sprite.Mask = std::move(maskBytes);
    return sprite;
}

Bytes Pixels(const RgbaImage& image) { return Bytes(image.Data(), image.Data() + image.ByteCount()); }

TEST(AuroraColour, EveryByteEncodesBackToItself) {
    for (unsigned value = 0; value < 256; ++value) {
        const RgbColour c = AuroraColour(static_cast<uint8_t>(value));
        // The table has 8 x 8 x 8 cells, and the top three bits of each channel pick one. Byte 01
        // has the colour 36, 0, 73, so its cell is 1 * 64 + 0 * 8 + 2 = 66, which must hold 01
        // again.
        EXPECT_EQ(AuroraColourTable[(c.Red >> 5) * 64 + (c.Green >> 5) * 8 + (c.Blue >> 5)], value) << value;
    }
}

TEST(AuroraColour, IsTheMeanOfTheCellsOfTheByte) {
    struct Case {
        uint8_t Value;
        RgbColour Colour;
    };
    // 00 covers blue cells 0 and 1 (0 and 36), 01 red cell 1 with blue cells 0 to 4,
    // FF only the brightest cell.
    const Case cases[] = {{0x00, {0, 0, 18}}, {0x01, {36, 0, 73}}, {0xFF, {255, 255, 255}}, {0x49, {255, 0, 36}}};
    for (const Case& c : cases) {
        const RgbColour colour = AuroraColour(c.Value);
        EXPECT_EQ((Bytes{colour.Red, colour.Green, colour.Blue}), (Bytes{c.Colour.Red, c.Colour.Green, c.Colour.Blue}))
            << int(c.Value);
    }
}

TEST(SpriteToImage, Mode32WidensEveryChannelByBitReplication) {
    Bytes pattern;
    for (unsigned v = 0; v < 65536; ++v) {
        pattern.push_back(static_cast<uint8_t>(v & 0xFF));
        pattern.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Each of the 65536 values is one pixel of the row, so the pixel for v starts at byte 4 * v of
    // the picture.
    const RgbaImage image = SpriteToImage(MakeSprite(ColourMode::Mode32, MaskType::Solid, 65536, pattern, {}));
    for (unsigned v = 0; v < 65536; ++v) {
        const uint8_t* p = image.Data() + 4 * v;
        // Dropping the low bits of each channel must give back the 16-bit value. This says nothing
        // of the bits filled in below them, which the two pixels after the loop check.
        ASSERT_EQ((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3), v);
    }
    EXPECT_EQ((Bytes(image.Data() + 4 * 0xF800, image.Data() + 4 * 0xF800 + 4)), (Bytes{255, 0, 0, 255}));
    // 0x8410 has red 16, green 32 and blue 16. Five bits widen to 16 << 3 | 16 >> 2 = 132 and six
    // bits to 32 << 2 | 32 >> 4 = 130.
    EXPECT_EQ((Bytes(image.Data() + 4 * 0x8410, image.Data() + 4 * 0x8410 + 4)), (Bytes{132, 130, 132, 255}));
}

TEST(SpriteToImage, AlphaComesFromTheMask) {
    // The fourth byte of a Mode 64 pixel is 0 throughout, so an alpha of 255 or 7 can only come
    // from the mask.
    const Bytes pattern = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    EXPECT_EQ(Pixels(SpriteToImage(MakeSprite(ColourMode::Mode64, MaskType::Alpha, 3, pattern, {255, 0, 7}))),
              (Bytes{10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 7}));
    // A bitmask pixel shows when any of its bytes is set.
    EXPECT_EQ(Pixels(SpriteToImage(MakeSprite(ColourMode::Mode64, MaskType::Bitmask, 3, pattern,
                                              {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0}))),
              (Bytes{10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255}));
    EXPECT_EQ(Pixels(SpriteToImage(MakeSprite(ColourMode::Mode16, MaskType::Solid, 2, {0xFF, 0x00}, {}))),
              (Bytes{255, 255, 255, 255, 0, 0, 18, 255}));
}

TEST(SpriteToImage, RefusesBlocksThatDoNotFitTheSize) {
    // Two pixels need 2 bytes of alpha mask, and here there is 1. In the next line the pattern has
    // 3 bytes where 2 x 2 = 4 are due.
    EXPECT_THROW(SpriteToImage(MakeSprite(ColourMode::Mode32, MaskType::Alpha, 2, {1, 2, 3, 4}, {255})), Error);
    EXPECT_THROW(SpriteToImage(MakeSprite(ColourMode::Mode32, MaskType::Solid, 2, {1, 2, 3}, {})), Error);
}

}  // namespace
}  // namespace skarvo
