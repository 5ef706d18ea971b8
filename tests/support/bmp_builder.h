#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skarvo::test {

// A BMP file laid out from its parts: the file header, an info header of the
// given size (12 for the old core header), the bit-field masks, the palette
// and the pixel data, each where a writer would put it.
struct BmpImage {
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative for top-down rows
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colourCount = 0;      // the header's count of palette entries; 0 for all
    std::vector<uint32_t> masks;   // inside the header from 52 bytes on, else just after it
    std::vector<uint8_t> palette;  // as stored: B, G, R, X per entry (B, G, R with the core header)
    std::vector<uint8_t> pixels;   // as stored, rows padded to 4 bytes
};

std::vector<uint8_t> BuildBmp(const BmpImage& image);

// Offsets of file fields that tests change to break a file.
constexpr std::size_t kBmpPixelOffsetField = 10;
constexpr std::size_t kBmpInfoHeaderAt = 14;

}  // namespace skarvo::test
