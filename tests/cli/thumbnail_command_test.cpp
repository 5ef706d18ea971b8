/*
 * Runs the thumbnail command on small sprites and compares the picture it writes, its exit status
 * and its messages. The fixture puts a fresh 2 x 1 sprite into a temporary folder for each test,
 * and ShipPixels works out the picture expected from it at a given enlargement. Status 1 stands
 * for a file that cannot be used, 2 for arguments that cannot. The last test calls the command
 * functions in its own process instead, since it hands them a Limits object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/limits.h"
#include "cli/commands.h"
#include "tests/cli/read_png.h"
#include "tests/cli/run_program.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/temp_dir.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReadPng;
using test::RunSkarvoSprite;

class ThumbnailCommand : public ::testing::Test {
protected:
    void SetUp() override { test::WriteFileBytes(dir_.File("ship.spr"), test::AlphaSpriteFile); }

    test::TempDir dir_;
};

// Opaque red beside half-transparent blue, each pixel a square of side.
Bytes ShipPixels(int side) {
    // Row by row from the top: side 4 gives 4 rows of 8 pixels, the left 4 of each row red, 4 * 8
    // * 4 = 128 bytes.
    Bytes pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < 2 * side; ++x) {
            const Bytes pixel = x < side ? Bytes{255, 0, 0, 255} : Bytes{0, 0, 255, 128};
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    return pixels;
}

TEST_F(ThumbnailCommand, EnlargesASmallSpriteInSharpSquares) {
    // The largest whole factor that keeps 2 pixels within 9 is 4, so the picture is 8 x 4 and not
    // 9 wide, and the squares stay sharp and equal.
    const auto result = RunSkarvoSprite({"thumbnail", "-s", "9", "ship.spr", "thumb.png"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(result.Out.empty() && result.Err.empty()) << result.Out << result.Err;
    const test::Png thumb = ReadPng(dir_.File("thumb.png"));
    EXPECT_EQ(thumb.Format, static_cast<uint32_t>(PNG_FORMAT_RGBA));
    EXPECT_EQ(thumb.Width, 8u);
    EXPECT_EQ(thumb.Height, 4u);
    EXPECT_EQ(thumb.Pixels, ShipPixels(4));
}

TEST_F(ThumbnailCommand, FitsTheDefaultSizeAndReplacesAnOldPicture) {
    // Three bytes that are no PNG, so what is read below can only come from the new picture.
    test::WriteFileBytes(dir_.File("thumb.png"), {'o', 'l', 'd'});
    const auto result = RunSkarvoSprite({"thumbnail", "ship.spr", "thumb.png"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    const test::Png thumb = ReadPng(dir_.File("thumb.png"));
    // No size is given: 128 / 2 = 64 pixels for each of the sprite's, hence 128 x 64.
    EXPECT_EQ(thumb.Width, 128u);
    EXPECT_EQ(thumb.Height, 64u);
    EXPECT_EQ(thumb.Pixels, ShipPixels(64));
}

TEST_F(ThumbnailCommand, ReducesALargeSprite) {
    // 16 x 1 red, in 4 x 4 pixels: a strip of 4 x 1.
    test::WriteFileBytes(dir_.File("row.spr"), test::CompressedSpriteFile);
    const auto result = RunSkarvoSprite({"thumbnail", "--size=4", "row.spr", "thumb.png"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    const test::Png thumb = ReadPng(dir_.File("thumb.png"));
    EXPECT_EQ(thumb.Width, 4u);
    // A quarter of a pixel in height is held at 1, as a picture needs at least one row.
    EXPECT_EQ(thumb.Height, 1u);
    EXPECT_EQ(thumb.Pixels, (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
}

TEST_F(ThumbnailCommand, ADamagedSpriteFailsWithItsFaultAndLeavesNoPicture) {
    for (const auto& damaged : test::DamagedSprites()) {
        test::WriteFileBytes(dir_.File(damaged.FileName), damaged.Bytes);
        const auto result = RunSkarvoSprite({"thumbnail", damaged.FileName, "thumb.png"}, dir_.Path());
        EXPECT_EQ(result.Status, 1) << damaged.FileName;
        EXPECT_TRUE(result.Err.starts_with(std::string(damaged.FileName) + ": " + damaged.Fault)) << result.Err;
        // thumb.png is absent before the first case, so this also holds each case to having left
        // nothing for the next.
        EXPECT_FALSE(std::filesystem::exists(dir_.File("thumb.png"))) << damaged.FileName;
    }
}

TEST_F(ThumbnailCommand, AnEmptySpriteHasNothingToShow) {
    test::WriteFileBytes(dir_.File("empty.spr"),
                         {0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const auto result = RunSkarvoSprite({"thumbnail", "empty.spr", "thumb.png"}, dir_.Path());
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "empty.spr: a 0 x 3 sprite has no pixels to show\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("thumb.png")));
}

TEST_F(ThumbnailCommand, NeverWritesOverTheSprite) {
    // Input and output are the same path. The byte comparison shows that the sprite was not
    // emptied before the refusal.
    const auto result = RunSkarvoSprite({"thumbnail", "ship.spr", "ship.spr"}, dir_.Path());
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(test::ReadFileBytes(dir_.File("ship.spr")), test::AlphaSpriteFile);
}

TEST_F(ThumbnailCommand, RefusesBadArguments) {
    // Message is searched for anywhere in the error output, so it may be a part of the line. 0 and
    // 4097 lie just outside the range of 1 to 4096; 12345678901 is beyond a 32-bit integer and
    // must be refused, not wrapped round into the range; 12px must not be read as 12.
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"thumbnail", "ship.spr"}, "thumbnail takes a SPRITE and an OUT.png file, but 1 file was given"},
        {{"thumbnail", "a.spr", "b.png", "c.png"}, "but 3 files were given"},
        {{"thumbnail", "-s", "0", "ship.spr", "t.png"}, "--size must be a whole number from 1 to 4096, not '0'"},
        {{"thumbnail", "-s", "4097", "ship.spr", "t.png"}, "not '4097'"},
        {{"thumbnail", "-s", "12345678901", "ship.spr", "t.png"}, "not '12345678901'"},
        {{"thumbnail", "--size", "12px", "ship.spr", "t.png"}, "not '12px'"},
        {{"thumbnail", "-s"}, "option -s needs a number"},
    };
    for (const auto& c : cases) {
        const auto result = RunSkarvoSprite(c.Args, dir_.Path());
        EXPECT_EQ(result.Status, 2) << c.Message;
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("t.png")));
}

// The commands that read sprites read them within the limits their caller
// chose, not within a default of their own: a 2 x 1 sprite is refused where
// the caller allows one pixel, and a thumbnail larger than the caller's side.
TEST_F(ThumbnailCommand, TheCommandsKeepTheCallersLimits) {
    Limits onePixel;
    onePixel.MaxSpritePixels = 1;
    onePixel.MaxThumbnailSpritePixels = 1;
    Limits narrow;
    narrow.MaxThumbnailSide = 8;
    const std::string sprite = dir_.File("ship.spr");
    const std::string picture = dir_.File("thumb.png");
    const struct {
        const char* Name;
        // Points to the command's function, called with the arguments that follow the command's
        // name. It runs in the test's own process, so the files are given by the paths from
        // dir_.File.
        int (*Run)(const std::vector<std::string>&, const Limits&);
        std::vector<std::string> Args;
        const Limits& Chosen;
        int Status;
        std::string Message;
    } cases[] = {
        {"thumbnail",
         cli::RunThumbnail,
         {sprite, picture},
         onePixel,
         1,
         sprite + ": a 2 x 1 sprite has 2 pixels, more than the limit of 1"},
        {"thumbnail --size",
         cli::RunThumbnail,
         {"-s", "9", sprite, picture},
         narrow,
         2,
         "--size must be a whole number from 1 to 8, not '9'"},
        {"decode",
         cli::RunDecode,
         {"-o", picture, sprite},
         onePixel,
         1,
         sprite + ": a 2 x 1 sprite has 2 pixels, more than the limit of 1"},
        {"info",
         cli::RunInfo,
         {sprite},
         onePixel,
         1,
         sprite + ": a 2 x 1 sprite has 2 pixels, more than the limit of 1"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Both streams are captured around the call: the error text is compared, and the printed
        // text is taken and dropped to keep it out of the test's log.
        const int status = c.Run(c.Args, c.Chosen);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.Status) << c.Name << ": " << err;
        EXPECT_NE(err.find(c.Message), std::string::npos) << c.Name << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(picture)) << c.Name;
        // Within the limits the program ships with, the same call succeeds.
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const int shippedStatus = c.Run(c.Args, Limits{});
        const std::string shippedErr = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(shippedStatus, 0) << c.Name << ": " << shippedErr;
        // The next case expects no picture, so this one's has to go. After info there is none, and
        // remove then just returns false.
        std::filesystem::remove(picture);
    }
}

}  // namespace
}  // namespace skarvo
