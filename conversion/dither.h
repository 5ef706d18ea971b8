#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "conversion/conversion_settings.h"

namespace skarvo {

// Chooses the mode's colour for each pixel of an image, row by row from the
// top: a Mode 16 byte, or a Mode 32 value. Every kind writes a colour that
// the mode holds exactly as that colour, and a fully transparent pixel as the
// table's black, which neither takes nor passes on an error. One image's
// rows go through one object, in order, on one thread at a time.
class Dither {
public:
    virtual ~Dither() = default;
    // The codes of row y, whose width pixels rgba holds; valid until the next call.
    virtual std::span<const uint16_t> CodeRow(int32_t y, const uint8_t* rgba) = 0;
};

// Nothing for Mode 64, which holds every colour.
std::unique_ptr<Dither> MakeDither(ColourMode mode, DitherKind kind, int32_t width);

}  // namespace skarvo
