/*
 * Builds small RGBA images from pixel lists or a single colour and saves them through libpng's
 * simplified interface, throwing when the list does not fit or the file cannot be written.
 */
#include "tests/support/test_png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace skarvo::test {

RgbaImage MakeImage(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    RgbaImage image(width, height);
    if (rgba.size() != image.ByteCount()) {
        throw std::invalid_argument("pixel list does not fit the image size");
    }
    std::copy(rgba.begin(), rgba.end(), image.Data());
    return image;
}

RgbaImage FilledImage(int32_t width, int32_t height, const std::array<uint8_t, 4>& rgba) {
    RgbaImage image(width, height);
    for (std::size_t i = 0; i < image.ByteCount(); i += 4) std::copy(rgba.begin(), rgba.end(), image.Data() + i);
    return image;
}

void WriteRgbaPng(const std::string& path, const RgbaImage& image) {
    png_image png;
    // libpng wants the structure zeroed, with the version set, before use.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width());
    png.height = static_cast<png_uint_32>(image.Height());
    png.format = PNG_FORMAT_RGBA;
    // The first 0 keeps the samples from being converted to 8 bits; the second, the row stride,
    // means rows follow each other without gaps.
    if (png_image_write_to_file(&png, path.c_str(), 0, image.Data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write test image " + path + ": " + png.message);
    }
}

}  // namespace skarvo::test
