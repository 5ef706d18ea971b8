/*
 * Turns a parsed sprite back into 8-bit RGBA pixels. SpriteToImage first checks the lengths of
 * both blocks against the sprite's size, then walks the pixels once, taking each colour from
 * PatternColour and each alpha from the mask. One-byte colours come from a table inverted at
 * compile time, so that path costs a lookup and AuroraColour gives the same answers.
 */
#include "sprite_format/sprite_to_image.h"

#include <array>
#include <cstddef>
#include <string>

#include "base/error.h"
#include "sprite_format/aurora_colour_table.h"

namespace skarvo {
namespace {

// For v from 0 to 7. The top bits are repeated below, so 0 gives 0, 7 gives 255 and 5 (101) gives
// 182 (10110110).
constexpr unsigned WidenThreeBits(unsigned v) { return v << 5 | v << 2 | v >> 1; }

constexpr std::array<RgbColour, 256> InvertAuroraTable() {
    std::array<unsigned, 256> red{}, green{}, blue{}, cells{};
    for (unsigned index = 0; index < AuroraColourTable.size(); ++index) {
        const uint8_t value = AuroraColourTable[index];
        // An index is nine bits, three each of red, green and blue from the top; red is not
        // masked, so it relies on indices below 512.
        red[value] += WidenThreeBits(index >> 6);
        green[value] += WidenThreeBits(index >> 3 & 7);
        blue[value] += WidenThreeBits(index & 7);
        ++cells[value];
    }
    std::array<RgbColour, 256> colours{};
    for (std::size_t value = 0; value < colours.size(); ++value) {
        const unsigned n = cells[value];
        // Every byte value occurs in the table; the guard only keeps the
        // division defined should it ever not.
        if (n == 0) continue;
        // Adding n / 2 rounds the mean to the nearest: levels 36 and 73 sum to 109, and (109 + 1)
        // / 2 gives 55.
        colours[value] = {static_cast<uint8_t>((red[value] + n / 2) / n),
                          static_cast<uint8_t>((green[value] + n / 2) / n),
                          static_cast<uint8_t>((blue[value] + n / 2) / n)};
    }
    return colours;
}

constexpr std::array<RgbColour, 256> AuroraColours = InvertAuroraTable();

uint8_t WidenFiveBits(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t WidenSixBits(unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

RgbColour PatternColour(const uint8_t* pixel, ColourMode mode) {
    switch (mode) {
        case ColourMode::Mode16: return AuroraColours[pixel[0]];
        case ColourMode::Mode32: {
            // Low byte first, then 5 bits red, 6 green, 5 blue: the bytes 00 F8 make 0xF800, pure
            // red, widened to 255, 0, 0.
            const unsigned v = static_cast<unsigned>(pixel[0]) | static_cast<unsigned>(pixel[1]) << 8;
            return {WidenFiveBits(v >> 11), WidenSixBits(v >> 5 & 0x3F), WidenFiveBits(v & 0x1F)};
        }
        case ColourMode::Mode64: return {pixel[0], pixel[1], pixel[2]};
    }
    return {0, 0, 0};
}

}  // namespace

RgbColour AuroraColour(uint8_t value) { return AuroraColours[value]; }

RgbaImage SpriteToImage(const SpriteFile& sprite) {
    const auto bytesPerPixel = static_cast<std::size_t>(sprite.BytesPerPixel);
    const std::size_t pixels = static_cast<std::size_t>(sprite.Width) * static_cast<std::size_t>(sprite.Height);
    const std::size_t maskBytes = sprite.MaskKind == MaskType::Alpha     ? pixels
                                  : sprite.MaskKind == MaskType::Bitmask ? pixels * bytesPerPixel
                                                                         : 0;
    // Must come before the loop, which reads both blocks through bare pointers and indices with no
    // bounds check of its own.
    if (sprite.Pattern.size() != pixels * bytesPerPixel || sprite.Mask.size() != maskBytes) {
        throw Error("the sprite's blocks do not match its size of " + std::to_string(sprite.Width) + " x " +
                    std::to_string(sprite.Height) + " pixels");
    }
    RgbaImage image(sprite.Width, sprite.Height);
    uint8_t* out = image.Data();
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        const RgbColour colour = PatternColour(sprite.Pattern.data() + i * bytesPerPixel, sprite.Colour);
        out[0] = colour.Red;
        out[1] = colour.Green;
        out[2] = colour.Blue;
        switch (sprite.MaskKind) {
            case MaskType::Alpha: out[3] = sprite.Mask[i]; break;
            case MaskType::Bitmask: {
                const uint8_t* mask = sprite.Mask.data() + i * bytesPerPixel;
                bool shown = false;
                for (std::size_t b = 0; b < bytesPerPixel; ++b) shown = shown || mask[b] != 0;
                out[3] = shown ? 255 : 0;
                break;
            }
            case MaskType::Solid: out[3] = 255; break;
        }
    }
    return image;
}

}  // namespace skarvo
