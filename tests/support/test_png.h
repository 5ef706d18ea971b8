#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/rgba_image.h"

namespace skarvo::test {

// An image from a list of RGBA pixels, row by row.
RgbaImage MakeImage(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// An image whose every pixel is the one RGBA value.
RgbaImage FilledImage(int32_t width, int32_t height, const std::array<uint8_t, 4>& rgba);

// Writes an 8-bit RGBA PNG through libpng's own writer.
void WriteRgbaPng(const std::string& path, const RgbaImage& image);

}  // namespace skarvo::test
