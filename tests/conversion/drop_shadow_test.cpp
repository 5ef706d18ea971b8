/*
 * Checks the shadow that BuildSprite adds when ShadowEnabled is set, mostly by comparing alpha
 * masks byte for byte. BuildWithShadow turns a small image into an uncompressed sprite, and MaskOf
 * cuts out the mask to compare. The sprite grows by 4 columns on the right and 3 rows at the
 * bottom, even for a transparent or empty image. Pixels that are not fully transparent keep their
 * own alpha.
 */
#include <gtest/gtest.h>

#include <vector>

#include "conversion/sprite_builder.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

Sprite BuildWithShadow(const RgbaImage& image, ColourMode mode = ColourMode::Mode32) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    settings.MaskChoice = MaskType::Alpha;
    settings.ShadowEnabled = true;
    // The tests compare the mask by position, which works only on plain bytes, one per pixel.
    settings.RLECompression = false;
    // BuildSprite receives its image by std::move, so the caller's const image is copied first.
    RgbaImage copy(image.Width(), image.Height());
    std::copy(image.Data(), image.Data() + image.ByteCount(), copy.Data());
    return BuildSprite(std::move(copy), settings, Limits{});
}

Bytes MaskOf(const Sprite& sprite) { return {sprite.Mask.begin(), sprite.Mask.begin() + sprite.Layout.MaskLength}; }

TEST(AddShadow, OpaqueThreeByThreeImage) {
    const Sprite sprite = BuildWithShadow(test::FilledImage(3, 3, {200, 10, 10, 255}));
    // The values fit a 3 x 3 window over the image moved 3 right and 2 down: 9 opaque pixels under
    // it give 73, 6 give 49, 4 give 32 and 1 gives 8.
    EXPECT_EQ(MaskOf(sprite), (Bytes{
                                  255, 255, 255, 0,  0,  0,  0,   //
                                  255, 255, 255, 0,  0,  0,  0,   //
                                  255, 255, 255, 32, 49, 32, 16,  //
                                  0,   0,   0,   49, 73, 49, 24,  //
                                  0,   0,   0,   32, 49, 32, 16,  //
                                  0,   0,   0,   16, 24, 16, 8,   //
                              }));
}

TEST(AddShadow, OnePixelImageGrowsToFiveByFour) {
    const Sprite sprite = BuildWithShadow(test::FilledImage(1, 1, {1, 2, 3, 255}));
    EXPECT_EQ(MaskOf(sprite), (Bytes{
                                  255, 0, 0, 0, 0,  //
                                  0,   0, 0, 0, 0,  //
                                  0,   0, 0, 8, 8,  //
                                  0,   0, 0, 8, 8,  //
                              }));
}

TEST(AddShadow, FillsOnlyTransparentMaskBytesAndLeavesThePatternBlack) {
    // A 6 x 6 image: an opaque 3 x 3 block at the top left, one half-transparent
    // pixel where the shadow falls, everything else transparent but coloured.
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool opaque = x < 3 && y < 3;
            const bool half = x == 4 && y == 3;
            pixels.insert(pixels.end(), {250, 250, 250, static_cast<uint8_t>(opaque ? 255 : half ? 100 : 0)});
        }
    }
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        const Sprite sprite = BuildWithShadow(test::MakeImage(6, 6, pixels), mode);
        const Bytes mask = MaskOf(sprite);
        // A row is 6 + 4 = 10 bytes, as the alpha mask has no row padding.
        const auto at = [&](int x, int y) { return mask[static_cast<std::size_t>(y * 10 + x)]; };
        EXPECT_EQ(at(4, 3), 100);  // keeps its own alpha
        EXPECT_EQ(at(3, 3), 49);   // shadow inside the image's own area
        EXPECT_EQ(at(5, 5), 16);
        const int32_t bytesPerPixel = sprite.Layout.BytesPerPixel;
        const int32_t rowLength = sprite.Layout.PatternRowLength;
        for (int32_t b = 0; b < bytesPerPixel; ++b) {
            // Pixel (3, 3) had colour 250 but alpha 0, so its colour must not show through the
            // shadow.
            EXPECT_EQ(sprite.Pattern[static_cast<std::size_t>(3 * rowLength + 3 * bytesPerPixel + b)], 0);
        }
    }
}

TEST(AddShadow, TransparentImageStaysTransparentButGrows) {
    const Sprite sprite = BuildWithShadow(test::FilledImage(2, 2, {9, 9, 9, 0}));
    EXPECT_EQ(MaskOf(sprite), Bytes(6 * 5, 0));
}

TEST(AddShadow, EmptyImageGivesTheMarginAlone) {
    const Sprite sprite = BuildWithShadow(RgbaImage(0, 0));
    EXPECT_EQ(sprite.Layout.XOrigin, 0);
    // The margin is 4 x 3 = 12 mask bytes.
    EXPECT_EQ(MaskOf(sprite), Bytes(12, 0));
}

}  // namespace
}  // namespace skarvo
