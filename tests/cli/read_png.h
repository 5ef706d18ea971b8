/*
 * Decodes a PNG file into memory for tests through libpng's simplified API, and turns a file it
 * cannot read into a test failure.
 */
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace skarvo::test {

struct Png {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Format = 0;
    std::vector<uint8_t> Pixels;
};

// Reads a PNG with libpng's own reader, as RGBA.
inline Png ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    // Filled in before the next line asks for RGBA, so Format keeps the file's own format while
    // Pixels gets four bytes a pixel.
    Png png{image.width, image.height, image.format, {}};
    image.format = PNG_FORMAT_RGBA;
    png.Pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, png.Pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
    }
    return png;
}

}  // namespace skarvo::test
