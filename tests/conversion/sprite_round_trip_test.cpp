// Convert, then read the sprite back: every mode, mask kind, compression and
// shadow setting must give back the pixels the sprite was built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "conversion/sprite_builder.h"
#include "job/conversion_job.h"
#include "sprite_format/aurora_colour_table.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// The image depends on nothing but the generator's state, so the order in which callers draw
// numbers decides which pictures a test sees.
RgbaImage RandomImage(std::mt19937& random) {
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int32_t width = pick(1, 24);
    const int32_t height = pick(1, 6);
    // Pixels come in runs, so that RLE has something to do, and a few colours
    // recur; some pixels are transparent, some partly so.
    std::array<std::array<uint8_t, 4>, 3> common{};
    for (auto& colour : common) {
        for (auto& channel : colour) channel = static_cast<uint8_t>(pick(0, 255));
    }
    Bytes rgba;
    // Runs are laid over the pixels in reading order and may cross from one row into the next. The
    // size is checked again inside the run loop, since a run of up to 12 pixels could otherwise
    // overshoot the image.
    while (rgba.size() < static_cast<std::size_t>(width * height * 4)) {
        std::array<uint8_t, 4> pixel{};
        if (pick(0, 1) == 0) {
            pixel = common[static_cast<std::size_t>(pick(0, 2))];
        } else {
            for (auto& channel : pixel) channel = static_cast<uint8_t>(pick(0, 255));
        }
        // One draw in six makes the pixel transparent, three in six make it opaque, and the other
        // two keep the alpha it already has. The colour of a transparent pixel is left in place,
        // which makes the conversion prove that it turns hidden colours black.
        const int alpha = pick(0, 5);
        if (alpha == 0) pixel[3] = 0;
        if (alpha >= 3) pixel[3] = 255;
        for (int run = pick(1, 12); run > 0 && rgba.size() < static_cast<std::size_t>(width * height * 4); --run) {
            rgba.insert(rgba.end(), pixel.begin(), pixel.end());
        }
    }
    return test::MakeImage(width, height, rgba);
}

RgbaImage Copy(const RgbaImage& image) {
    return test::MakeImage(image.Width(), image.Height(), Bytes(image.Data(), image.Data() + image.ByteCount()));
}

// Stretches a value of the given bit count to 8 bits by repeating its top bits at the bottom, so
// that the largest value reaches 255. With 5 bits, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4
// = 132. The bit count must lie between 4 and 8, or a shift count turns negative or the value no
// longer fits.
uint8_t Widen(unsigned value, int bits) { return static_cast<uint8_t>(value << (8 - bits) | value >> (2 * bits - 8)); }

// What a sprite pixel looks like after the mode's quantisation: a transparent
// pixel is black, Mode 32 keeps the top 5, 6 and 5 bits, Mode 16 the Aurora byte.
std::array<uint8_t, 3> QuantisedColour(ColourMode mode, const uint8_t* pixel) {
    const uint8_t r = pixel[3] == 0 ? 0 : pixel[0];
    const uint8_t g = pixel[3] == 0 ? 0 : pixel[1];
    const uint8_t b = pixel[3] == 0 ? 0 : pixel[2];
    switch (mode) {
        case ColourMode::Mode16: {
            // The top three bits of each channel form an index from 0 to 511: red 255, green 128
            // and blue 0 give 7 * 64 + 4 * 8 + 0 = 480. The table yields the stored byte, and
            // AuroraColour turns that byte back into the colour a reader sees.
            const RgbColour c = AuroraColour(AuroraColourTable[(r >> 5) * 64 + (g >> 5) * 8 + (b >> 5)]);
            return {c.Red, c.Green, c.Blue};
        }
        case ColourMode::Mode32: return {Widen(r >> 3, 5), Widen(g >> 2, 6), Widen(b >> 3, 5)};
        case ColourMode::Mode64: return {r, g, b};
    }
    return {};
}

// Works out the decoded image from the source pixels, as RGBA with the top row first. With a
// shadow the result is 4 columns wider and 3 rows taller, and the source stays in the top left
// corner.
Bytes ExpectedPixels(const RgbaImage& image, const ConversionSettings& settings) {
    const int32_t width = image.Width() + (settings.ShadowEnabled ? 4 : 0);
    const int32_t height = image.Height() + (settings.ShadowEnabled ? 3 : 0);
    // The shadow's alpha is whatever the uncompressed mask holds.
    Bytes shadowMask;
    if (settings.ShadowEnabled) {
        ConversionSettings uncompressed = settings;
        uncompressed.RLECompression = false;
        // The source image is still needed for the colours below, so BuildSprite is given a copy
        // of its own. Compression is switched off because the mask is indexed by pixel further
        // down.
        const Sprite built = BuildSprite(Copy(image), uncompressed, Limits{});
        shadowMask.assign(built.Mask.begin(), built.Mask.begin() + built.Layout.MaskLength);
    }
    const uint8_t transparent[4] = {0, 0, 0, 0};
    Bytes expected;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x < image.Width() && y < image.Height();
            // Row is asked for just those pixels that lie in the source. The margin has none, so
            // it borrows a transparent pixel and comes out black.
            const uint8_t* pixel = inside ? image.Row(y) + 4 * x : transparent;
            const auto colour = QuantisedColour(settings.ColourChoice, pixel);
            uint8_t alpha = 255;
            // The shadow has to be tested first, because it goes with an alpha mask and would
            // otherwise get the source's alpha. A solid mask matches no branch and keeps 255, even
            // where the source pixel is transparent.
            if (settings.ShadowEnabled)
                alpha = shadowMask[static_cast<std::size_t>(y * width + x)];
            else if (settings.MaskChoice == MaskType::Alpha)
                alpha = pixel[3];
            else if (settings.MaskChoice == MaskType::Bitmask)
                alpha = pixel[3] > 0 ? 255 : 0;
            expected.insert(expected.end(), {colour[0], colour[1], colour[2], alpha});
        }
    }
    return expected;
}

TEST(SpriteRoundTrip, ConvertThenDecodeGivesBackTheSpritesPixels) {
    // A fixed seed makes a failure repeatable with the same standard library. Another library may
    // map the generator's output to ranges differently and so produce other pictures.
    std::mt19937 random(20240611);
    test::TempDir dir;
    const std::string imagePath = dir.File("picture.png");
    const std::string spritePath = dir.File("picture.spr");

    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        for (const MaskType mask : {MaskType::Bitmask, MaskType::Alpha, MaskType::Solid}) {
            for (const bool rle : {false, true}) {
                for (const bool shadow : {false, true}) {
                    // Shadows are tried with alpha masks alone, which leaves eight combinations
                    // per mode and 24 in total, each run with twelve pictures.
                    if (shadow && mask != MaskType::Alpha) continue;
                    ConversionSettings settings;
                    settings.ColourChoice = mode;
                    settings.MaskChoice = mask;
                    settings.RLECompression = rle;
                    settings.ShadowEnabled = shadow;
                    const std::string combination = "mode " + std::to_string(DescribeColourMode(mode).Mode) +
                                                    ", mask " + std::to_string(static_cast<int>(mask)) +
                                                    (rle ? ", RLE" : "") + (shadow ? ", shadow" : "");
                    // Summed over all twelve rounds, because a single small picture may not shrink
                    // under RLE and may be stored uncompressed.
                    int compressedBlocks = 0;
                    for (int round = 0; round < 12; ++round) {
                        const RgbaImage image = RandomImage(random);
                        const int xOrigin = std::uniform_int_distribution<int>(-300, 300)(random);
                        // An origin of -1 would ask for the image centre and come back as half the
                        // width, so the comparison with the text below would fail. It is replaced
                        // by 7.
                        settings.XOriginText = std::to_string(xOrigin == -1 ? 7 : xOrigin);
                        settings.YOriginText = "-32768";
                        test::WriteRgbaPng(imagePath, image);
                        // The sprite appears beside the picture under the same base name, which is
                        // why spritePath can be read next. Each round overwrites both files.
                        ConvertFile(imagePath, settings);

                        const SpriteFile sprite = ReadSprite(spritePath, Limits{});
                        const RgbaImage decoded = SpriteToImage(sprite);
                        // A mismatch ends the whole test here, as later rounds would mostly repeat
                        // the same failure.
                        ASSERT_EQ(Bytes(decoded.Data(), decoded.Data() + decoded.ByteCount()),
                                  ExpectedPixels(image, settings))
                            << combination << ", image " << image.Width() << " x " << image.Height();
                        EXPECT_EQ(std::to_string(sprite.XOrigin), settings.XOriginText) << combination;
                        EXPECT_EQ(sprite.YOrigin, -32768) << combination;
                        EXPECT_EQ(sprite.MaskKind, mask) << combination;
                        compressedBlocks += sprite.PatternBlock.Compressed + sprite.MaskBlock.Compressed;
                    }
                    // With RLE on, the expansion must have had work to do.
                    if (rle)
                        EXPECT_GT(compressedBlocks, 0) << combination;
                    else
                        EXPECT_EQ(compressedBlocks, 0) << combination;
                }
            }
        }
    }
}

}  // namespace
}  // namespace skarvo
