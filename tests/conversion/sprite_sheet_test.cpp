/*
 * Checks how a sheet is divided into frames and how single frames are cut from it. PlanFrameGrid
 * validates the sizes and yields a grid, and CutFrame then uses that grid with a frame index to
 * copy pixels out. IsFullyTransparent looks at alpha alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "conversion/sprite_sheet.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

TEST(PlanFrameGrid, CountsWholeFramesAndRefusesTheRest) {
    const FrameGrid grid = PlanFrameGrid(96, 64, 32, 16, Limits{});
    EXPECT_EQ(grid.Columns, 3);
    EXPECT_EQ(grid.Rows, 4);
    EXPECT_EQ(grid.Count(), 12);
    EXPECT_EQ(PlanFrameGrid(1024, 1024, 1, 1, Limits{}).Count(), Limits{}.MaxFrames);

    // Each entry breaks one rule. A sheet of width 0 is a multiple of 32 yet holds no frame, and
    // 1025 x 1024 single-pixel frames are 1024 more than the limit.
    const struct {
        int32_t Width, Height, FrameWidth, FrameHeight;
        const char* Reason;
    } refused[] = {
        {96, 64, 32, 24, "is not a whole number of frames of 32 x 24"},
        {100, 64, 32, 16, "its width must be a multiple of 32"},
        {0, 64, 32, 16, "holds no frame"},
        {1025, 1024, 1, 1, "more than the 1048576"},
        {96, 64, 0, 16, "at least 1 x 1"},
    };
    for (const auto& c : refused) {
        try {
            PlanFrameGrid(c.Width, c.Height, c.FrameWidth, c.FrameHeight, Limits{});
            ADD_FAILURE() << c.Reason;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        }
    }
}

TEST(CutFrame, TakesFramesLeftToRightThenTopToBottom) {
    // 4 x 2 pixels, each pixel's red its index; frames of 2 x 1.
    std::vector<uint8_t> rgba;
    for (uint8_t i = 0; i < 8; ++i) rgba.insert(rgba.end(), {i, 0, 0, 0});
    const RgbaImage sheet = test::MakeImage(4, 2, rgba);
    const FrameGrid grid = PlanFrameGrid(4, 2, 2, 1, Limits{});
    for (int64_t frame = 0; frame < 4; ++frame) {
        const RgbaImage image = CutFrame(sheet, grid, frame);
        ASSERT_EQ(image.Width(), 2);
        ASSERT_EQ(image.Height(), 1);
        // Frame 2 starts the second row, so its reds are 4 and 5. Byte 4 is the second pixel's
        // red, at four bytes per pixel.
        EXPECT_EQ(image.Row(0)[0], 2 * frame);
        EXPECT_EQ(image.Row(0)[4], 2 * frame + 1);
        EXPECT_TRUE(IsFullyTransparent(image));
    }
    EXPECT_FALSE(IsFullyTransparent(test::MakeImage(2, 1, {0, 0, 0, 0, 9, 9, 9, 1})));
}

}  // namespace
}  // namespace skarvo
