/*
 * Lays out a BMP file in memory from its parts, without checking that they agree, so that tests
 * can also describe odd files. BuildBmp first works out where the pixels start, fills the zeroed
 * headers in place through Put16 and Put32, and appends the pixels last.
 */
#include "tests/support/bmp_builder.h"

#include <algorithm>

namespace skarvo::test {

namespace {

// Stores the low byte first and drops bits above the sixteenth. The two bytes must already exist
// in out, since nothing here makes it grow.
void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

}  // namespace

std::vector<uint8_t> BuildBmp(const BmpImage& image) {
    const bool masksInHeader = image.headerSize >= 52;
    const std::size_t masksAfter = masksInHeader ? 0 : image.masks.size() * 4;
    // A 40-byte header with three masks and no palette puts the pixels at 14 + 40 + 12 = 66; with
    // a 52-byte header the masks lie inside it, and the sum is again 66.
    const std::size_t pixelOffset = 14 + image.headerSize + masksAfter + image.palette.size();
    std::vector<uint8_t> out(pixelOffset);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(pixelOffset + image.pixels.size()));
    Put32(out, kBmpPixelOffsetField, static_cast<uint32_t>(pixelOffset));
    const std::size_t h = kBmpInfoHeaderAt;
    Put32(out, h, image.headerSize);
    if (image.headerSize == 12) {
        Put16(out, h + 4, static_cast<uint32_t>(image.width));
        Put16(out, h + 6, static_cast<uint32_t>(image.height));
        Put16(out, h + 8, 1);
        Put16(out, h + 10, image.bitCount);
    } else {
        Put32(out, h + 4, static_cast<uint32_t>(image.width));
        // The cast keeps the bit pattern, so a negative height is stored in two's complement.
        Put32(out, h + 8, static_cast<uint32_t>(image.height));
        Put16(out, h + 12, 1);
        Put16(out, h + 14, image.bitCount);
        Put32(out, h + 16, image.compression);
        Put32(out, h + 20, static_cast<uint32_t>(image.pixels.size()));
        Put32(out, h + 24, 2835);
        Put32(out, h + 28, 2835);
        Put32(out, h + 32, image.colourCount);
    }
    // From 52 bytes on the header holds the masks at 40; with 40 they follow it.
    for (std::size_t i = 0; i < image.masks.size(); ++i) {
        Put32(out, h + 40 + 4 * i, image.masks[i]);
    }
    // The palette is placed backwards from the pixels, which puts it behind any masks that follow
    // the header.
    std::copy(image.palette.begin(), image.palette.end(),
              out.begin() + static_cast<std::ptrdiff_t>(pixelOffset - image.palette.size()));
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

}  // namespace skarvo::test
