/*
 * Holds the figures of the colour modes in one switch; the search by form word asks that switch
 * about each mode, so both directions agree.
 */
#include "sprite_format/colour_mode.h"

namespace skarvo {

ColourModeInfo DescribeColourMode(ColourMode mode) {
    switch (mode) {
        case ColourMode::Mode16: return {1, 16, 0x0210};
        case ColourMode::Mode32: return {2, 32, 0x0220};
        case ColourMode::Mode64: return {4, 64, 0x0240};
    }
    // Reached only by a value that is none of the enumerators; it gets Mode 32's figures.
    return {2, 32, 0x0220};
}

std::optional<ColourMode> ColourModeFromFormWord(uint32_t formWord) {
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        if (static_cast<uint32_t>(DescribeColourMode(mode).FormWord) == formWord) return mode;
    }
    return std::nullopt;
}

}  // namespace skarvo
