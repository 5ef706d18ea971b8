/*
 * Checks how FitImage scales an RGBA image into a square of a given side: the size it picks,
 * whole-number enlargement by copying pixels, and reduction by averaging weighted with alpha. The
 * helpers build small images and read back single pixels, so the expected values can be worked out
 * by hand.
 */
#include "image/fit_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

RgbaImage MakeImage(int32_t width, int32_t height, const Bytes& pixels) {
    RgbaImage image(width, height);
    // Nothing checks the length: pixels must hold no more than width × height × 4 bytes, or the
    // copy runs past the image.
    std::copy(pixels.begin(), pixels.end(), image.Data());
    return image;
}

// Every pixel different, so that a pixel in the wrong place shows.
RgbaImage Numbered(int32_t width, int32_t height) {
    RgbaImage image(width, height);
    // Bytes step by 7 modulo 256: pixel 0 is 1, 8, 15, 22 and pixel 1 is 29, 36, 43, 50.
    for (std::size_t i = 0; i < image.ByteCount(); ++i) image.Data()[i] = static_cast<uint8_t>(i * 7 + 1);
    return image;
}

Bytes PixelAt(const RgbaImage& image, int32_t x, int32_t y) {
    const uint8_t* pixel = image.Row(y) + x * 4;
    return Bytes(pixel, pixel + 4);
}

struct FitCase {
    int32_t Width, Height, Size;
    int32_t FitWidth, FitHeight;
};

class FitImageSize : public testing::TestWithParam<FitCase> {};

TEST_P(FitImageSize, KeepsTheProportionsWithinTheSize) {
    const FitCase c = GetParam();
    // The numbered image is a temporary that lives until the end of this statement, long enough
    // for the view of it.
    const RgbaImage fitted = FitImage(Numbered(c.Width, c.Height).View(), c.Size);
    EXPECT_EQ(fitted.Width(), c.FitWidth);
    EXPECT_EQ(fitted.Height(), c.FitHeight);
}

// The last case shows the rounding: 600 × 128 / 1000 = 76.8 gives 77 rows.
INSTANTIATE_TEST_SUITE_P(Table, FitImageSize,
                         testing::Values(FitCase{2, 1, 8, 8, 4},        // whole factor 4
                                         FitCase{3, 3, 8, 6, 6},        // factor 2, never stretched to 8
                                         FitCase{16, 16, 16, 16, 16},   // fits exactly
                                         FitCase{5, 5, 4, 4, 4},        // reduced
                                         FitCase{300, 3, 100, 100, 1},  // a thin strip keeps one row
                                         FitCase{1000, 600, 128, 128, 77}));

// The height limits the factor: 9 / 3 = 3, though 9 / 2 would allow 4. Fitted pixel (4, 7)
// therefore copies source pixel (1, 2).
TEST(FitImage, EnlargesEachPixelIntoASquareOfCopies) {
    const RgbaImage image = Numbered(2, 3);
    const RgbaImage fitted = FitImage(image.View(), 9);
    ASSERT_EQ(fitted.Width(), 6);
    ASSERT_EQ(fitted.Height(), 9);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(fitted, x, y), PixelAt(image, x / 3, y / 3)) << x << "," << y;
    }
}

TEST(FitImage, ReducesToTheAlphaWeightedMean) {
    // Opaque red beside transparent blue, over two rows; then half-transparent
    // green beside opaque black.
    const RgbaImage image = MakeImage(4, 2, {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 128, 0, 0, 0, 255,  //
                                             255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 128, 0, 0, 0, 255});
    const RgbaImage fitted = FitImage(image.View(), 2);
    ASSERT_EQ(fitted.Width(), 2);
    ASSERT_EQ(fitted.Height(), 1);
    // Two of the four source pixels are opaque: alpha is 510 / 4 = 127.5, rounded to 128.
    EXPECT_EQ(PixelAt(fitted, 0, 0), (Bytes{255, 0, 0, 128}));  // no blue from the transparent pixels
    // Green is 255 × 128 / (128 + 255) = 85.2, and alpha is (128 + 255) / 2 = 191.5, rounded to
    // 192.
    EXPECT_EQ(PixelAt(fitted, 1, 0), (Bytes{0, 85, 0, 192}));
}

// The weights add up to zero here, so there is no mean to divide out; the hidden colours must not
// leak into the result.
TEST(FitImage, ReducesAFullyTransparentAreaToTransparentBlack) {
    const RgbaImage image = MakeImage(2, 1, {10, 20, 30, 0, 40, 50, 60, 0});
    EXPECT_EQ(PixelAt(FitImage(image.View(), 1), 0, 0), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace skarvo
