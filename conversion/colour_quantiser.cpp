/*
 * Matches 8-bit sRGB colours to the codes of the 256-colour palette and to channel levels of 5 or
 * 6 bits. The palette's constructor precomputes each code's linear and OKLab values and marks the
 * cells that hold one of its colours; Search later compares a cell's centre with all 256 codes,
 * and NearestInCell stores the answer in cells_. That lookup writes, so threads sharing one
 * palette would need a lock.
 */
#include "conversion/colour_quantiser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sprite_format/aurora_colour_table.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo {
namespace {

SrgbTables MakeSrgbTables() {
    SrgbTables tables;
    for (int c = 0; c < 256; ++c) {
        const double v = c / 255.0;
        tables.Linear[c] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    // The end is included because SrgbOf turns 1.0 into index 4096.
    for (int i = 0; i <= SrgbTables::LinearSteps; ++i) {
        const double v = static_cast<double>(i) / SrgbTables::LinearSteps;
        const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        tables.Srgb[i] = static_cast<uint8_t>(std::clamp(std::lround(s * 255), 0L, 255L));
    }
    return tables;
}

void OkLabOf(const LinearColour& c, float* lab) {
    const double l = std::cbrt(0.4122214708 * c.R + 0.5363325363 * c.G + 0.0514459929 * c.B);
    const double m = std::cbrt(0.2119034982 * c.R + 0.6806995451 * c.G + 0.1073969566 * c.B);
    const double s = std::cbrt(0.0883024619 * c.R + 0.2817188376 * c.G + 0.6299787005 * c.B);
    lab[0] = static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720403 * s);
    lab[1] = static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s);
    lab[2] = static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s);
}

// A channel value of 200 lies in cell 50, which covers 200 to 203 and gives 202. The mask drops
// the bits of the channels above.
uint8_t CellCentre(int cell) { return static_cast<uint8_t>((cell & 63) << 2 | 2); }

}  // namespace

const SrgbTables& TheSrgbTables() {
    static const SrgbTables Tables = MakeSrgbTables();
    return Tables;
}

Mode16Palette::Mode16Palette() : cells_(std::make_unique_for_overwrite<uint16_t[]>(CellCount)) {
    std::fill_n(cells_.get(), CellCount, Unknown);
    for (int code = 0; code < 256; ++code) {
        const RgbColour c = AuroraColour(static_cast<uint8_t>(code));
        // Unknown stays set beside this flag, so the cell is still searched on first use.
        cells_[CellOf(c.Red, c.Green, c.Blue)] |= HoldsExact;
        linear_[code] = {LinearOf(c.Red), LinearOf(c.Green), LinearOf(c.Blue)};
        OkLabOf(linear_[code], &lab_[code * 3]);
    }
    for (std::size_t index = 0; index < exact_.size(); ++index) {
        const RgbColour c = AuroraColour(AuroraColourTable[index]);
        exact_[index] = static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue);
    }
}

LinearColour Mode16Palette::CentreOf(int cell) {
    return {TheSrgbTables().LinearOf(CellCentre(cell >> 12)), TheSrgbTables().LinearOf(CellCentre(cell >> 6)),
            TheSrgbTables().LinearOf(CellCentre(cell))};
}

uint16_t Mode16Palette::Search(int cell) const {
    float lab[3];
    OkLabOf(CentreOf(cell), lab);
    int best = 0;
    float bestDistance = 1e30f;
    for (int code = 0; code < 256; ++code) {
        const float dl = lab[0] - lab_[code * 3];
        const float da = lab[1] - lab_[code * 3 + 1];
        const float db = lab[2] - lab_[code * 3 + 2];
        const float distance = dl * dl + da * da + db * db;
        // On a tie the lowest code wins, as only a strictly smaller distance replaces it.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = code;
        }
    }
    return static_cast<uint16_t>(best);
}

int ChannelLevels::Below(uint8_t value) const {
    int level = value >> (8 - Bits);
    // With 5 bits, 128 starts at level 16, which widens to 132, so the answer is 15, which widens
    // to 123. Level 0 widens to 0 and is never lowered.
    if (Widened(level) > value) --level;
    return level;
}

int ChannelLevels::Nearest(uint8_t value) const {
    const int below = Below(value);
    const int top = (1 << Bits) - 1;
    // The top level has no neighbour above: with 5 bits, level 32 would wrap to 8 when widened. A
    // tie goes to the lower level.
    if (below == top || value - Widened(below) <= Widened(below + 1) - value) return below;
    return below + 1;
}

}  // namespace skarvo
