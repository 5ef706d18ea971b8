/*
 * Saves the same two pixels as PNG, BMP and JPEG under matching, misleading and missing
 * extensions, and checks which decoder takes them or how the load fails. SetUp builds the three
 * byte vectors anew for each test, and the tests write them into a temporary folder under the name
 * in question. The alphas 40 and 80 survive only in the PNG, the BMP yields 255 and the JPEG is
 * plain grey, so the pixels give the decoder away.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/image/decode_test_helpers.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/test_jpeg.h"
#include "tests/support/test_png.h"

namespace skarvo::test {
namespace {

// One small file of each format, all with the same 2 × 1 pixels (the JPEG
// only roughly), so that a test sees which decoder ran.
class FormatChoice : public testing::Test {
protected:
    void SetUp() override {
        const std::string pngPath = dir_.File("source.png");
        WriteRgbaPng(pngPath, MakeImage(2, 1, {10, 20, 30, 40, 50, 60, 70, 80}));
        png_ = ReadFileBytes(pngPath);
        BmpImage bmp;
        bmp.width = 2;
        bmp.height = 1;
        // BMP stores blue first, and the six bytes of the row are padded with two zeros to a
        // multiple of four.
        bmp.pixels = {30, 20, 10, 70, 60, 50, 0, 0};
        bmp_ = BuildBmp(bmp);
        JpegImage jpeg;
        jpeg.width = 2;
        jpeg.height = 1;
        jpeg.components = 1;
        jpeg.samples = {128, 128};
        jpeg_ = EncodeJpeg(jpeg);
    }

    TempDir dir_;
    std::vector<uint8_t> png_;
    std::vector<uint8_t> bmp_;
    std::vector<uint8_t> jpeg_;
};

TEST_F(FormatChoice, ExtensionPicksTheDecoderWithoutRegardToCase) {
    EXPECT_EQ(Pixels(LoadBytes(dir_, "a.PNG", png_)), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(Pixels(LoadBytes(dir_, "b.Bmp", bmp_)), (std::vector<uint8_t>{10, 20, 30, 255, 50, 60, 70, 255}));
    for (const char* name : {"c.jpg", "d.JPEG", "e.jPeG"}) {
        const RgbaImage image = LoadBytes(dir_, name, jpeg_);
        EXPECT_EQ(Pixels(image), (std::vector<uint8_t>{128, 128, 128, 255, 128, 128, 128, 255})) << name;
    }
}

TEST_F(FormatChoice, OnlyTheLastExtensionCounts) {
    EXPECT_EQ(LoadBytes(dir_, "sprite.bmp.png", png_).Width(), 2);
    ExpectBytesFail(dir_, "sprite.png.bmp", png_, "not a BMP file (its content is PNG)");
}

TEST_F(FormatChoice, ContentDecidesWithoutAKnownExtension) {
    // Index 3 is the first pixel's alpha, which would be 255 from the other two formats.
    EXPECT_EQ(Pixels(LoadBytes(dir_, "noextension", png_))[3], 40);
    EXPECT_EQ(Pixels(LoadBytes(dir_, "picture.gif", bmp_))[0], 10);
    EXPECT_EQ(Pixels(LoadBytes(dir_, "photo.jfif", jpeg_))[0], 128);
    // A dot in a folder name is not an extension.
    std::filesystem::create_directory(dir_.Path() / "folder.png");
    EXPECT_EQ(Pixels(LoadBytes(dir_, "folder.png/sprite", bmp_))[0], 10);
}

TEST_F(FormatChoice, ContentOfAnotherFormatFails) {
    ExpectBytesFail(dir_, "x.jpg", png_, "not a JPEG file (its content is PNG)");
    ExpectBytesFail(dir_, "x.png", jpeg_, "not a PNG file (its content is JPEG)");
    ExpectBytesFail(dir_, "x.png", bmp_, "not a PNG file (its content is BMP)");
    // The GIF signature belongs to none of the three formats, so the expected message names no
    // content.
    ExpectBytesFail(dir_, "x.bmp", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}, "not a BMP file");
    ExpectBytesFail(dir_, "x.dat", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}, "not a PNG, JPEG or BMP file");
    ExpectBytesFail(dir_, "empty.png", {}, "the file is empty");
}

TEST_F(FormatChoice, MissingOrUnreadableFileFailsWithTheSystemsReason) {
    ExpectLoadFails(dir_.File("missing.png"), "No such file or directory");
    std::filesystem::create_directory(dir_.Path() / "folder.bmp");
    ExpectLoadFails(dir_.File("folder.bmp"), "Is a directory");
    // The device never reports an end, so reading it until the end would not return.
    ExpectLoadFails("/dev/zero", "not a regular file");
}

}  // namespace
}  // namespace skarvo::test
