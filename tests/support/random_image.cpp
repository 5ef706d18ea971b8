/*
 * Draws pixels from the caller's generator, repeating the previous pixel about one time in three;
 * the same generator state gives the same image, and runs may cross row ends.
 */
#include "tests/support/random_image.h"

#include <array>
#include <vector>

#include "tests/support/test_png.h"

namespace skarvo::test {

RgbaImage RandomImage(int32_t width, int32_t height, std::mt19937& random) {
    std::vector<uint8_t> rgba;
    std::array<uint8_t, 4> pixel{};
    for (int32_t i = 0; i < width * height; ++i) {
        if (i == 0 || random() % 3 != 0) {
            for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<uint8_t>(random());
            // Alpha is 0 for a quarter of new pixels, random for a quarter, 255 for half.
            const uint32_t kind = random() % 4;
            pixel[3] = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(random()) : 255;
        }
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    }
    return MakeImage(width, height, rgba);
}

}  // namespace skarvo::test
