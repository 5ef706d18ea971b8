/*
 * Checks how RGBA pixels become pattern and mask bytes before any compression, with expected bytes
 * written out by hand. BuildUncompressed plans the layout, allocates the sprite and fills it, and
 * PatternOf and MaskOf cut out the parts that the layout counts. The cases cover single pixels,
 * the padding of rows and the loss of low colour bits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/sprite.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

Sprite BuildUncompressed(const RgbaImage& image, ColourMode mode, MaskType mask) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    settings.MaskChoice = mask;
    // The layout comes first because it sets the sizes of both blocks that BuildPatternAndMask
    // then fills.
    Sprite sprite = AllocateSprite(PlanSpriteLayout(image.Width(), image.Height(), settings));
    BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
    return sprite;
}

Bytes PatternOf(const Sprite& sprite) {
    return {sprite.Pattern.begin(), sprite.Pattern.begin() + sprite.Layout.PatternLength};
}
Bytes MaskOf(const Sprite& sprite) { return {sprite.Mask.begin(), sprite.Mask.begin() + sprite.Layout.MaskLength}; }

// Expected bytes for one pixel, without row padding. Alpha is the single alpha mask byte, and
// Bitmask32 is the bitmask in Mode32, where a mask item is as wide as a pixel.
struct PixelCase {
    Bytes Rgba;
    Bytes Mode16;
    Bytes Mode32;
    Bytes Mode64;
    uint8_t Alpha;
    Bytes Bitmask32;
};

TEST(BuildPatternAndMask, OnePixelWorkedExamplesInEveryModeAndMask) {
    // Mode32 packs 5, 6 and 5 bits, low byte first: 255, 128, 64 becomes 31, 32, 8, which is
    // 0xFC08 and is stored as 08 FC. A pixel with alpha 0 loses its colour, while alpha 1 is
    // enough to keep it and to set the whole bitmask item.
    const std::vector<PixelCase> cases = {
        {{255, 128, 64, 255}, {0xC9}, {0x08, 0xFC}, {0xFF, 0x80, 0x40, 0x00}, 0xFF, {0xFF, 0xFF}},
        {{10, 20, 30, 0}, {0x00}, {0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, 0x00, {0x00, 0x00}},
        {{255, 255, 255, 1}, {0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x00}, 0x01, {0xFF, 0xFF}},
        {{255, 0, 0, 255}, {0x49}, {0x00, 0xF8}, {0xFF, 0x00, 0x00, 0x00}, 0xFF, {0xFF, 0xFF}},
        {{0, 255, 0, 255}, {0x92}, {0xE0, 0x07}, {0x00, 0xFF, 0x00, 0x00}, 0xFF, {0xFF, 0xFF}},
        {{0, 0, 255, 255}, {0x25}, {0x1F, 0x00}, {0x00, 0x00, 0xFF, 0x00}, 0xFF, {0xFF, 0xFF}},
        {{128, 128, 128, 255}, {0xE0}, {0x10, 0x84}, {0x80, 0x80, 0x80, 0x00}, 0xFF, {0xFF, 0xFF}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Rgba));
        const RgbaImage image = test::MakeImage(1, 1, c.Rgba);
        // A row one pixel wide is padded to 4 bytes in Mode16 and Mode32, so only the pixel's own
        // bytes are compared.
        auto firstBytes = [](const Bytes& block, std::size_t n) { return Bytes(block.begin(), block.begin() + n); };
        EXPECT_EQ(firstBytes(PatternOf(BuildUncompressed(image, ColourMode::Mode16, MaskType::Alpha)), 1), c.Mode16);
        EXPECT_EQ(firstBytes(PatternOf(BuildUncompressed(image, ColourMode::Mode32, MaskType::Alpha)), 2), c.Mode32);
        EXPECT_EQ(PatternOf(BuildUncompressed(image, ColourMode::Mode64, MaskType::Alpha)), c.Mode64);
        EXPECT_EQ(MaskOf(BuildUncompressed(image, ColourMode::Mode64, MaskType::Alpha)), Bytes{c.Alpha});
        EXPECT_EQ(firstBytes(MaskOf(BuildUncompressed(image, ColourMode::Mode32, MaskType::Bitmask)), 2), c.Bitmask32);
    }
}

TEST(BuildPatternAndMask, RowsArePaddedToFourBytesInPatternAndBitmaskOnly) {
    const RgbaImage image = test::MakeImage(3, 1, {255, 0, 0, 255, 0, 0, 0, 0, 1, 2, 3, 200});

    const Sprite mode16 = BuildUncompressed(image, ColourMode::Mode16, MaskType::Alpha);
    EXPECT_EQ(PatternOf(mode16), (Bytes{0x49, 0x00, 0x00, 0x00}));
    EXPECT_EQ(MaskOf(mode16), (Bytes{255, 0, 200}));

    const Sprite bitmask = BuildUncompressed(image, ColourMode::Mode32, MaskType::Bitmask);
    // Three pixels of 2 bytes make 6, so 2 more reach the next multiple of 4.
    EXPECT_EQ(bitmask.Layout.PatternRowPad, 2);
    EXPECT_EQ(PatternOf(bitmask), (Bytes{0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(MaskOf(bitmask), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));

    const Sprite solid = BuildUncompressed(image, ColourMode::Mode64, MaskType::Solid);
    EXPECT_EQ(solid.Layout.PatternRowPad, 0);
    EXPECT_EQ(solid.Layout.PatternLength, 12);
    EXPECT_EQ(solid.Layout.MaskLength, 0);
}

TEST(BuildPatternAndMask, ChannelsAreCutNotRounded) {
    // Rounding would turn 3 into 1 of 63 and 7 into 1 of 31, where cutting gives 0 for both.
    const RgbaImage image = test::MakeImage(2, 1, {255, 3, 7, 255, 7, 252, 255, 255});
    const Bytes pattern = PatternOf(BuildUncompressed(image, ColourMode::Mode32, MaskType::Solid));
    // 255 -> 31, 3 -> 0, 7 -> 0; then 7 -> 0, 252 -> 63, 255 -> 31.
    EXPECT_EQ(pattern, (Bytes{0x00, 0xF8, 0xFF, 0x07}));
}

}  // namespace
}  // namespace skarvo
