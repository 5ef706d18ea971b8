#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "conversion/parse_int32.h"
#include "conversion/sprite_layout.h"

namespace skarvo {
namespace {

TEST(ParseInt32, AcceptsTheOriginSyntax) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {" 12", 12},          {"\t 12", 12},         {"+7", 7},          {"$1F", 31},
        {"0x1f", 31},         {"0X1F", 31},          {"x1F", 31},        {"X1f", 31},
        {"%101", 5},          {"&17", 15},           {"-0", 0},          {"-12", -12},
        {"-$10", -16},        {"4294967295", -1},    {"$FFFFFFFF", -1},  {"2147483648", -2147483648},
        {"4294967296", 0},    {"9223372036854775807", -1},               {"-9223372036854775808", 0},
        {"$FFFFFFFFFFFFFFFF", -1},                   {"00012", 12},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseInt32(text), value) << '"' << text << '"';
    }
}

TEST(ParseInt32, RejectsEverythingElse) {
    const std::vector<std::string> cases = {
        "",      " ",     "\t",   "+",   "-",    "$",   "0x",  "%",   "&",    "12 ",
        "1e3",   "1 2",   "--1",  "+-1", "%102", "&8",  "$G",  "x",   "0x-1", "9223372036854775808",
        "$10000000000000000", "-9223372036854775809", "12\n", std::string(254, ' ') + "12",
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
    const std::vector<OriginCase> cases = {
        {"0", "0", 1, 1, false, 0, 0},
        {"-1", "-1", 2, 1, false, 1, 0},
        {"-1", "-1", 3, 5, false, 1, 2},
        {"-1", "-1", 3, 5, true, 1, 2},  // the shadow's margin does not move the centre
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

TEST(PlanSpriteLayout, RefusesABlockBeyondThe32BitLengthsOfTheFormat) {
    ConversionSettings settings;
    settings.ColourChoice = ColourMode::Mode64;
    EXPECT_THROW(PlanSpriteLayout(40000, 40000, settings), Error);
    EXPECT_NO_THROW(PlanSpriteLayout(70000, 2, settings));
}

}  // namespace
}  // namespace skarvo
