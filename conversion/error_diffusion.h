#pragma once

#include <memory>

#include "conversion/dither.h"

namespace skarvo {

// Error diffusion in linear light, so that an area keeps its brightness as
// the eye averages it, along rows that alternate direction: half of a
// pixel's error to the next pixel, a quarter to each of the two below it
// (Sierra's light filter, as close to the eye as Floyd-Steinberg's here and
// cheaper on a chain where each pixel waits for the one before). A
// Mode 16 colour is chosen by its distance in OKLab, a Mode 32 level per
// channel. The colour a pixel aims at is kept within the gamut, which keeps
// the error it passes on bounded.
std::unique_ptr<Dither> MakeErrorDiffusion(ColourMode mode, int32_t width);

}  // namespace skarvo
