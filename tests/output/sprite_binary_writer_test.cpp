/*
 * Checks the binary sprite file byte by byte. BinaryFile builds a sprite from an image and
 * settings, writes it to a memory sink and returns the bytes, which the tests compare with a
 * 24-byte header followed by pattern and mask data. Between them the tests cover the mask types,
 * compression, header values too large for their 16-bit fields, and the padding of rows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "conversion/sprite_builder.h"
#include "output/sprite_binary_writer.h"
#include "tests/support/memory_sink.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// The image is copied because BuildSprite is given one to move from, and RedAndHalfBlue is used by
// several tests.
Bytes BinaryFile(const RgbaImage& image, ConversionSettings settings) {
    RgbaImage copy(image.Width(), image.Height());
    std::copy(image.Data(), image.Data() + image.ByteCount(), copy.Data());
    const Sprite sprite = BuildSprite(std::move(copy), settings, Limits{});
    test::MemorySink sink;
    OutputStream stream(sink);
    WriteSpriteBinary(stream, sprite.Layout, SpriteFlags(sprite.Layout), sprite.Pattern, sprite.Mask);
    // Read before the stream is destroyed and without a Flush here, so WriteSpriteBinary must have
    // delivered everything by itself.
    return sink.Bytes();
}

ConversionSettings Mode32(MaskType mask, bool rle) {
    ConversionSettings settings;
    settings.ColourChoice = ColourMode::Mode32;
    settings.MaskChoice = mask;
    settings.RLECompression = rle;
    return settings;
}

// Alpha 128 separates the mask types: the alpha mask keeps it as 0x80, the bitmask stores a full
// 0xFFFF, and a solid sprite stores nothing.
const RgbaImage RedAndHalfBlue = test::MakeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});

TEST(WriteSpriteBinary, TwoPixelExampleWithEachMask) {
    // Each pointer counts from its own position. The pattern pointer at offset 12 holds 12 and
    // leads to 24, the end of the header; the mask pointer at 16 holds 12 and leads to 28, just
    // past the four pattern bytes.
    const Bytes header = {0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00};
    Bytes alpha = header;
    alpha.insert(alpha.end(), {0x00, 0xF8, 0x1F, 0x00, 0xFF, 0x80});
    EXPECT_EQ(BinaryFile(RedAndHalfBlue, Mode32(MaskType::Alpha, false)), alpha);
    // Compression that does not pay leaves the file as it is.
    EXPECT_EQ(BinaryFile(RedAndHalfBlue, Mode32(MaskType::Alpha, true)), alpha);

    // Without a mask block the mask pointer is 0, not an offset to the end of the file.
    const Bytes solid = {0x02, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00};
    EXPECT_EQ(BinaryFile(RedAndHalfBlue, Mode32(MaskType::Solid, false)), solid);

    Bytes bitmask = header;
    // Clears the 0x20 that marks an alpha mask; the pointers stay, as the pattern is equally long.
    bitmask[3] = 0x00;
    bitmask.insert(bitmask.end(), {0x00, 0xF8, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(BinaryFile(RedAndHalfBlue, Mode32(MaskType::Bitmask, false)), bitmask);
}

TEST(WriteSpriteBinary, CompressedBlocksMoveTheMaskPointer) {
    std::vector<uint8_t> red;
    for (int i = 0; i < 16; ++i) red.insert(red.end(), {255, 0, 0, 255});
    // The compressed pattern takes 8 head bytes and 4 packet bytes, so the mask begins at 24 + 12
    // = 36 and its pointer at offset 16 holds 20, or 0x14.
    const Bytes expected = {0x02, 0x20, 0x00, 0xE0, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00,
                            0x52, 0x4C, 0x45, 0x32, 0x00, 0x00, 0x00, 0x20, 0xF1, 0x00, 0xF8, 0x00,
                            0x52, 0x4C, 0x45, 0x31, 0x00, 0x00, 0x00, 0x10, 0xF1, 0xFF};
    EXPECT_EQ(BinaryFile(test::MakeImage(16, 1, red), Mode32(MaskType::Alpha, true)), expected);
}

TEST(WriteSpriteBinary, HeaderKeepsTheLow16BitsOfSizeAndOrigin) {
    ConversionSettings settings = Mode32(MaskType::Alpha, false);
    settings.XOriginText = "-5";
    settings.YOriginText = "70000";
    const Bytes file = BinaryFile(RedAndHalfBlue, settings);
    // -5 is stored as 0xFFFB, and 70000, which is 0x11170, loses its top digit and becomes 0x1170.
    EXPECT_EQ((Bytes{file[8], file[9], file[10], file[11]}), (Bytes{0xFF, 0xFB, 0x11, 0x70}));

    // An origin of -1 selects the centre. With a shadow the file's size grows to 6 x 4, yet the
    // centre is that of the 2 x 1 picture: 2 / 2 = 1 and 1 / 2 = 0.
    settings.XOriginText = "-1";
    settings.YOriginText = "-1";
    settings.ShadowEnabled = true;
    const Bytes shadowed = BinaryFile(RedAndHalfBlue, settings);
    EXPECT_EQ((Bytes(shadowed.begin() + 4, shadowed.begin() + 12)),
              (Bytes{0x00, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00}));  // 6 x 4, centre 1, 0
}

// The pattern row is padded from three to four two-byte pixels, 8 bytes, but the alpha mask keeps
// its 3 bytes, for 35 in all.
TEST(WriteSpriteBinary, OddAlphaMaskGivesAnOddFile) {
    const RgbaImage image = test::MakeImage(3, 1, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255});
    EXPECT_EQ(BinaryFile(image, Mode32(MaskType::Alpha, false)).size(), 24u + 8u + 3u);
}

TEST(WriteSpriteBinary, WideImageIsConvertedInFullWithItsWidthCut) {
    // One more than 16 bits can hold twice over: 65537 is 0x10001, so the header shows a width of
    // 1.
    const int32_t width = 65537;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * 4, 255);
    ConversionSettings settings = Mode32(MaskType::Solid, false);
    settings.ColourChoice = ColourMode::Mode16;
    const Bytes file = BinaryFile(test::MakeImage(width, 1, pixels), settings);
    EXPECT_EQ(file[4], 0x00);
    EXPECT_EQ(file[5], 0x01);
    // The data still covers the whole row, at one byte per pixel, rounded up from 65537 to a
    // multiple of four.
    EXPECT_EQ(file.size(), 24u + 65540u);
}

}  // namespace
}  // namespace skarvo
