#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace skarvo {

// A colour in linear light, each channel from 0 to 1.
struct LinearColour {
    float R = 0;
    float G = 0;
    float B = 0;
};

// An 8-bit sRGB channel in linear light.
float LinearOf(uint8_t channel);
// A linear channel as the nearest 8-bit sRGB value, clamped to 0..1 first.
uint8_t SrgbOf(float linear);
// The luminance that orders a positional pattern's colours from dark to light.
inline float LuminanceOf(const LinearColour& c) { return 0.2126f * c.R + 0.7152f * c.G + 0.0722f * c.B; }

// The colour table of Mode 16: its 256 colours, and for any colour the one
// that looks nearest, by distance in OKLab. Colours are matched by cells of
// 4 x 4 x 4 sRGB values, each cell's answer worked out on first use and kept,
// so that a photo pays for the few thousand cells it touches rather than for
// every pixel.
class Mode16Palette {
public:
    Mode16Palette();

    // The byte of a colour that the mode holds exactly; otherwise false.
    static bool Exact(uint8_t r, uint8_t g, uint8_t b, uint8_t& code);
    uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b);
    // The nearest to a colour in linear light, clamped to the gamut.
    uint8_t Nearest(const LinearColour& colour) {
        return Nearest(SrgbOf(colour.R), SrgbOf(colour.G), SrgbOf(colour.B));
    }
    const LinearColour& Linear(uint8_t code) const { return linear_[code]; }

    // The cells, 64 per channel, by which colours are matched.
    static constexpr int CellCount = 64 * 64 * 64;
    static int CellOf(uint8_t r, uint8_t g, uint8_t b) { return (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2); }
    static LinearColour CentreOf(int cell);

private:
    uint8_t Search(int cell) const;

    std::array<LinearColour, 256> linear_;
    std::array<float, 256 * 3> lab_;
    // Per cell: the nearest byte, or NoCode before first use.
    static constexpr uint16_t NoCode = 0xFFFF;
    std::unique_ptr<uint16_t[]> cells_;
};

// The levels of one Mode 32 channel of 5 or 6 bits, widened to 8 bits by
// repeating the top bits.
struct ChannelLevels {
    int Bits;
    uint8_t Widened(int level) const {
        return static_cast<uint8_t>(Bits == 5 ? level << 3 | level >> 2 : level << 2 | level >> 4);
    }
    // The level at or below an 8-bit value.
    int Below(uint8_t value) const;
    // The level nearest an 8-bit value in sRGB, where steps look alike.
    int Nearest(uint8_t value) const;
};

inline constexpr ChannelLevels Mode32Red{5};
inline constexpr ChannelLevels Mode32Green{6};
inline constexpr ChannelLevels Mode32Blue{5};

inline uint16_t Mode32Code(int red, int green, int blue) {
    return static_cast<uint16_t>(red << 11 | green << 5 | blue);
}

}  // namespace skarvo
