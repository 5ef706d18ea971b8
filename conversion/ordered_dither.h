#pragma once

#include <memory>

#include "conversion/dither.h"

namespace skarvo {

// A positional dither: each pixel's colour follows from its own colour and
// its place alone, so that what stays the same from one frame of an
// animation to the next converts to the same pixels. Mode 32 steps each
// channel between its two neighbouring levels by an 8 x 8 Bayer matrix;
// Mode 16, whose colours lie on no grid, gives every colour a mix of 16 of
// its colours, ordered from dark to light and picked by a 4 x 4 matrix.
std::unique_ptr<Dither> MakeOrderedDither(ColourMode mode, int32_t width);

}  // namespace skarvo
