/*
 * Pins down three layers of sprite planning without writing a sprite: reading an origin from text,
 * planning row lengths and origins, and planning buffer sizes. ParseInt32 turns setting text into
 * a number or throws Error. PlanSpriteLayout takes the image size and the settings, and uses half
 * the image size where an origin is -1 or unreadable. PlanSpriteSizes takes pixel counts directly,
 * in 64 bits, so the tables can probe the 32-bit limit with plain arithmetic. Both planners report
 * a block that is too long by throwing Error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/error.h"
#include "conversion/parse_int32.h"
#include "conversion/sprite_layout.h"
#include "job/conversion_job.h"

namespace skarvo {
namespace {

TEST(ParseInt32, AcceptsTheOriginSyntax) {
    // The text is read as a 64-bit number and its low 32 bits are kept, so large input wraps
    // instead of failing. 4294967295 is 0xFFFFFFFF and gives -1, 4294967296 has 32 zero bits at
    // the bottom and gives 0, and 2147483648 becomes the lowest int32_t. Hexadecimal digits may
    // fill all 64 bits, while decimal ones stop at the signed range.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {" 12", 12},
        {"\t 12", 12},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"%101", 5},
        {"&17", 15},
        {"-0", 0},
        {"-12", -12},
        {"-$10", -16},
        {"4294967295", -1},
        {"$FFFFFFFF", -1},
        {"2147483648", -2147483648},
        {"4294967296", 0},
        {"9223372036854775807", -1},
        {"-9223372036854775808", 0},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"00012", 12},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseInt32(text), value) << '"' << text << '"';
    }
}

TEST(ParseInt32, RejectsEverythingElse) {
    // Blanks are accepted in front but not behind, and a sign must come once and before the base
    // prefix. A prefix needs at least one digit of its base, so "%102" and "&8" fail. The three
    // long numbers each lie just past 64 bits, and the last text is 256 characters long.
    const std::vector<std::string> cases = {
        "",
        " ",
        "\t",
        "+",
        "-",
        "$",
        "0x",
        "%",
        "&",
        "12 ",
        "1e3",
        "1 2",
        "--1",
        "+-1",
        "%102",
        "&8",
        "$G",
        "x",
        "0x-1",
        "9223372036854775808",
        "$10000000000000000",
        "-9223372036854775809",
        "12\n",
        std::string(254, ' ') + "12",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(ParseInt32(text), Error) << '"' << text << '"';
    }
    EXPECT_EQ(ParseInt32(std::string(253, ' ') + "12"), 12);  // 255 characters is still allowed
}

struct OriginCase {
    std::string X;
    std::string Y;
    int32_t ImageWidth;
    int32_t ImageHeight;
    bool Shadow;
    int32_t ExpectedX;
    int32_t ExpectedY;
};

TEST(PlanSpriteLayout, OriginFallsBackToTheImageCentre) {
    // Both halves round down, so a 3 x 5 image has its centre at 1, 2. The test for -1 comes after
    // the wrap to 32 bits: 4294967295 reads as -1 and gives 9 / 2 = 4, while 4294967296 reads as 0
    // and stays 0. Other negative or oversized origins, such as -5 or 70000 on a 9 x 9 image, are
    // kept unclamped.
    const std::vector<OriginCase> cases = {
        {"0", "0", 1, 1, false, 0, 0},
        {"-1", "-1", 2, 1, false, 1, 0},
        {"-1", "-1", 3, 5, false, 1, 2},
        {"-1", "-1", 3, 5, true, 1, 2},   // the shadow's margin does not move the centre
        {"abc", "5", 3, 5, false, 1, 2},  // y is not read once x fails
        {"5", "abc", 3, 5, false, 5, 2},
        {"4294967295", "4294967296", 9, 9, false, 4, 0},
        {"9223372036854775808", "3", 9, 9, false, 4, 4},
        {"-5", "70000", 9, 9, false, -5, 70000},
        {"", "", 0, 0, false, 0, 0},
    };
    for (const OriginCase& c : cases) {
        ConversionSettings settings;
        settings.XOriginText = c.X;
        settings.YOriginText = c.Y;
        settings.ShadowEnabled = c.Shadow;
        const SpriteLayout layout = PlanSpriteLayout(c.ImageWidth, c.ImageHeight, settings);
        EXPECT_EQ(layout.XOrigin, c.ExpectedX) << c.X << " / " << c.Y;
        EXPECT_EQ(layout.YOrigin, c.ExpectedY) << c.X << " / " << c.Y;
    }
}

TEST(PlanSpriteLayout, RowLengthsFollowModeAndMask) {
    struct Case {
        ColourMode Mode;
        MaskType Mask;
        int32_t Width;
        int32_t PatternRowPad, PatternRowLength, MaskRowPad, MaskRowLength;
    };
    // Pattern rows are padded to a multiple of four bytes: three Mode32 pixels take 6 bytes, plus
    // 2 of padding, giving 8. A bitmask repeats the pattern's row figures, since it is stored in
    // the pattern's pixel format. Alpha and solid rows count one byte per pixel without padding,
    // so seven Mode64 pixels give 28 pattern bytes and 7 mask bytes.
    const std::vector<Case> cases = {
        {ColourMode::Mode16, MaskType::Alpha, 1, 3, 4, 0, 1},
        {ColourMode::Mode32, MaskType::Bitmask, 3, 2, 8, 2, 8},
        {ColourMode::Mode16, MaskType::Bitmask, 5, 3, 8, 3, 8},
        {ColourMode::Mode64, MaskType::Bitmask, 3, 0, 12, 0, 12},
        {ColourMode::Mode64, MaskType::Solid, 7, 0, 28, 0, 7},
    };
    for (const Case& c : cases) {
        ConversionSettings settings;
        settings.ColourChoice = c.Mode;
        settings.MaskChoice = c.Mask;
        const SpriteLayout layout = PlanSpriteLayout(c.Width, 2, settings);
        EXPECT_EQ(layout.PatternRowPad, c.PatternRowPad);
        EXPECT_EQ(layout.PatternRowLength, c.PatternRowLength);
        EXPECT_EQ(layout.MaskRowPad, c.MaskRowPad);
        EXPECT_EQ(layout.MaskRowLength, c.MaskRowLength);
    }
}

TEST(PlanSpriteLayout, ShadowGrowsTheSpriteByFourColumnsAndThreeRows) {
    ConversionSettings settings;
    settings.ShadowEnabled = true;
    const SpriteLayout layout = PlanSpriteLayout(3, 5, settings);
    EXPECT_EQ(layout.Width, 7);
    EXPECT_EQ(layout.Height, 8);
}

TEST(PlanSpriteSizes, CapacitiesHoldThreeExtraPixelsPerRow) {
    struct Case {
        const char* Name;
        int32_t BytesPerPixel;
        MaskType Mask;
        int64_t PatternLength, MaskLength, PatternCapacity, MaskCapacity;
    };
    // For 3 x 2 pixels the pattern capacity is (3 + 3) * 2 pixels times the bytes per pixel: 24 in
    // mode 32, 12 in mode 16 and 48 in mode 64. A solid mask has length 0 but still gets the same
    // capacity as an alpha mask.
    const std::vector<Case> cases = {
        {"mode 32, bitmask", 2, MaskType::Bitmask, 16, 16, 24, 24},
        {"mode 32, alpha", 2, MaskType::Alpha, 16, 6, 24, 28},
        {"mode 16, solid", 1, MaskType::Solid, 8, 0, 12, 28},
        {"mode 64, alpha", 4, MaskType::Alpha, 24, 6, 48, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const SpriteSizes sizes = PlanSpriteSizes(3, 2, c.BytesPerPixel, c.Mask);
        EXPECT_EQ(sizes.PatternLength, c.PatternLength);
        EXPECT_EQ(sizes.MaskLength, c.MaskLength);
        EXPECT_EQ(sizes.PatternCapacity, c.PatternCapacity);
        EXPECT_EQ(sizes.MaskCapacity, c.MaskCapacity);
        EXPECT_GE(sizes.ScratchBytes, std::max(c.PatternLength, c.MaskLength) - 8);
    }
}

// Sizes at the edge of the format's 32-bit lengths are planned, not allocated.
TEST(PlanSpriteSizes, BlocksUpTo32BitLengthsAndNoFurther) {
    struct Case {
        const char* Name;
        int64_t Width, Height;
        int32_t BytesPerPixel;
        MaskType Mask;
        int64_t PatternLength;  // 0: refused
        int64_t ScratchBytes;
    };
    // 2304167 pixels of 4 bytes make a row of 9216668 bytes, and 233 such rows make 2147483644.
    // Padding counts towards the limit: a row of 2147483645 one-byte pixels rounds up to
    // 2147483648 and is refused even when there are no rows. The scratch size is 23 bytes more
    // than the pattern, so it has to be held in 64 bits.
    const std::vector<Case> cases = {
        // The compressor's scratch exceeds 32 bits here, the block does not.
        {"mode 64, 4 bytes below the limit", 2304167, 233, 4, MaskType::Solid, 2147483644, 2147483667},
        {"mode 64, one row more", 2304167, 234, 4, MaskType::Solid, 0, 0},
        {"a bitmask as long as the pattern", 2304167, 233, 4, MaskType::Bitmask, 2147483644, 2147483667},
        {"one row of the longest width", 2147483644, 1, 1, MaskType::Alpha, 2147483644, 2147483667},
        {"a row past the limit, even without rows", 2147483645, 0, 1, MaskType::Alpha, 0, 0},
        {"the shadow's margin on the tallest image", 4, int64_t{2147483647} + 3, 1, MaskType::Alpha, 0, 0},
        {"no pixels", 0, 2147483647, 4, MaskType::Alpha, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A pattern length of 0 marks a refusal, but it is also the true length of an image
        // without columns. The width tells the two apart, so the "no pixels" case goes on to the
        // comparison below.
        if (c.PatternLength == 0 && c.Width > 0) {
            try {
                (void)PlanSpriteSizes(c.Width, c.Height, c.BytesPerPixel, c.Mask);
                ADD_FAILURE() << "not refused";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find("the image is too large for a sprite: a block of "),
                          std::string::npos);
                EXPECT_NE(std::string(error.what()).find(" bytes exceeds the format's 32-bit lengths"),
                          std::string::npos);
            }
            continue;
        }
        const SpriteSizes sizes = PlanSpriteSizes(c.Width, c.Height, c.BytesPerPixel, c.Mask);
        EXPECT_EQ(sizes.PatternLength, c.PatternLength);
        EXPECT_EQ(sizes.ScratchBytes, c.ScratchBytes);
    }
}

TEST(PlanSpriteLayout, RefusesABlockBeyondThe32BitLengthsOfTheFormat) {
    ConversionSettings settings;
    settings.ColourChoice = ColourMode::Mode64;
    settings.MaskChoice = MaskType::Solid;
    EXPECT_THROW(PlanSpriteLayout(40000, 40000, settings), Error);
    EXPECT_THROW(PlanSpriteLayout(2304167, 234, settings), Error);
    // One row fewer than the refused layout above brings the block back under the limit, so the
    // two calls fix the boundary exactly.
    const SpriteLayout layout = PlanSpriteLayout(2304167, 233, settings);
    EXPECT_EQ(layout.PatternRowLength, 9216668);
    // With the shadow's margin the tallest image's sprite is beyond 32 bits.
    settings.ShadowEnabled = true;
    // Even a width of 0 becomes 4 columns with the margin, and the height becomes 2147483650,
    // which no int32_t can hold. The sum must therefore be formed in 64 bits for the refusal to
    // happen.
    settings.MaskChoice = MaskType::Alpha;
    EXPECT_THROW(PlanSpriteLayout(0, std::numeric_limits<int32_t>::max(), settings), Error);
}

}  // namespace
}  // namespace skarvo
