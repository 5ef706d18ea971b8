#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "sprite_format/aurora_colour_table.h"

namespace skarvo {

// A colour in linear light, each channel from 0 to 1.
struct LinearColour {
    float R = 0;
    float G = 0;
    float B = 0;
};

// Between 8-bit sRGB and linear light, by table: a dither converts every pixel.
struct SrgbTables {
    // Linear light at 4096 steps is finer than one 8-bit sRGB step
    // everywhere but the very darkest, where the eye sees no difference either.
    static constexpr int LinearSteps = 4096;
    std::array<float, 256> Linear{};
    std::array<uint8_t, LinearSteps + 1> Srgb{};

    float LinearOf(uint8_t channel) const { return Linear[channel]; }
    // The nearest 8-bit sRGB value, the channel clamped to 0..1 first.
    uint8_t SrgbOf(float linear) const {
        return Srgb[static_cast<int>(std::clamp(linear, 0.0f, 1.0f) * LinearSteps + 0.5f)];
    }
};
// Built once, then only read.
const SrgbTables& TheSrgbTables();

inline float LinearOf(uint8_t channel) { return TheSrgbTables().LinearOf(channel); }
inline uint8_t SrgbOf(float linear) { return TheSrgbTables().SrgbOf(linear); }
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
    bool Exact(uint8_t r, uint8_t g, uint8_t b, uint8_t& code) const {
        const int index = (r >> 5) * 64 + (g >> 5) * 8 + (b >> 5);
        code = AuroraColourTable[index];
        return exact_[index] == static_cast<uint32_t>(r << 16 | g << 8 | b);
    }
    uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b) { return NearestInCell(CellOf(r, g, b)); }
    uint8_t NearestInCell(int cell) {
        if (cells_[cell] & Unknown) cells_[cell] = static_cast<uint16_t>(Search(cell) | (cells_[cell] & HoldsExact));
        return static_cast<uint8_t>(cells_[cell]);
    }
    // The colour itself where the mode holds it exactly, otherwise the
    // nearest. Only the few cells that hold one of the mode's colours test
    // for it.
    uint8_t Colour(uint8_t r, uint8_t g, uint8_t b) {
        const int cell = CellOf(r, g, b);
        if (cells_[cell] <= 0xFF) return static_cast<uint8_t>(cells_[cell]);
        uint8_t code = 0;
        if ((cells_[cell] & HoldsExact) && Exact(r, g, b, code)) return code;
        return NearestInCell(cell);
    }
    // The nearest to a colour in linear light, clamped to the gamut.
    uint8_t Nearest(const LinearColour& colour) {
        return Nearest(Tables.SrgbOf(colour.R), Tables.SrgbOf(colour.G), Tables.SrgbOf(colour.B));
    }
    const LinearColour& Linear(uint8_t code) const { return linear_[code]; }

    // The cells, 64 per channel, by which colours are matched.
    static constexpr int CellCount = 64 * 64 * 64;
    static int CellOf(uint8_t r, uint8_t g, uint8_t b) { return (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2); }
    static LinearColour CentreOf(int cell);

    const SrgbTables& Tables = TheSrgbTables();

private:
    uint16_t Search(int cell) const;

    // Per table index, the colour its byte stands for, as 0xRRGGBB.
    std::array<uint32_t, 512> exact_{};
    std::array<LinearColour, 256> linear_;
    std::array<float, 256 * 3> lab_{};
    // Per cell: the nearest byte, Unknown before first use, and whether
    // one of the mode's colours lies in the cell.
    static constexpr uint16_t HoldsExact = 0x100;
    static constexpr uint16_t Unknown = 0x8000;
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
