#pragma once

#include <cstdint>

#include "image/rgba_image.h"
#include "sprite_format/sprite_reader.h"

namespace skarvo {

struct RgbColour {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
};

// The colour a Mode 16 byte stands for. Mode 16 is lossy: a byte covers one or
// more cells of AuroraColourTable, and it stands for the mean of their colours
// (each cell's top three bits of red, green and blue widened to 8 bits by bit
// replication). Encoding that colour again gives the same byte.
RgbColour AuroraColour(uint8_t value);

// The sprite as an image of the same size: Mode 64 colours exactly, Mode 32
// channels widened by bit replication, Mode 16 through AuroraColour; alpha from
// an alpha mask, 255 or 0 from a bitmask (any set mask byte shows the pixel),
// 255 without mask.
RgbaImage SpriteToImage(const SpriteFile& sprite);

}  // namespace skarvo
