#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReadFileBytes;
using test::RunSkarvoSprite;

class ConvertCommand : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteRgbaPng(dir.File("ship.png"), test::MakeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

    test::TempDir dir;
};

TEST_F(ConvertCommand, WritesTheSpriteNextToTheImage) {
    const auto result = RunSkarvoSprite({"convert", dir.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(dir.File("ship.spr")),
              (Bytes{0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x0C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0xFF, 0x80}));
}

TEST_F(ConvertCommand, OptionsReachTheConversion) {
    const auto result = RunSkarvoSprite({"convert", "--mode", "64", "--mask=solid", "--format", "asm", "--underscore",
                                         "--no-rle", "--name", "Hero", "--x-origin", "-5", "--y-origin", "$10",
                                         "-j1", dir.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    const Bytes text = ReadFileBytes(dir.File("ship_asm"));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "sp_Hero\n\tdc.w\t$0240,$0000\n\tdc.w\t2,1,-5,16\n\tdc.l\ts32p_Hero-*\n\tdc.l\t0\n\tdc.l\t0\n"
              "s32p_Hero\n\tdc.l\t$FF000000,$0000FF00\n\n");
}

TEST_F(ConvertCommand, ShadowGrowsTheSprite) {
    const auto result = RunSkarvoSprite({"convert", "--shadow", "--no-rle", dir.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    const Bytes sprite = ReadFileBytes(dir.File("ship.spr"));
    EXPECT_EQ((Bytes(sprite.begin() + 4, sprite.begin() + 8)), (Bytes{0x00, 0x06, 0x00, 0x04}));
}

TEST_F(ConvertCommand, AFailingFileIsNamedAndTheOthersStillConvert) {
    test::WriteFileBytes(dir.File("broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A});
    test::WriteRgbaPng(dir.File("other.png"), test::MakeImage(1, 1, {1, 2, 3, 4}));
    const auto result = RunSkarvoSprite(
        {"convert", dir.File("broken.png"), dir.File("missing.png"), dir.File("other.png"), dir.File("ship.png")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(dir.File("broken.png") + ": "), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(dir.File("missing.png") + ": "), std::string::npos) << result.Err;
    EXPECT_FALSE(Exists("broken.spr"));
    EXPECT_TRUE(Exists("other.spr"));
    EXPECT_TRUE(Exists("ship.spr"));
}

TEST_F(ConvertCommand, TheLaterOfTwoInputsWithOneOutputWins) {
    // ship.png and ./ship.PNG give the same output path in two spellings.
    test::WriteRgbaPng(dir.File("ship.PNG"), test::MakeImage(3, 1, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    for (int round = 0; round < 5; ++round) {
        const auto result = RunSkarvoSprite({"convert", "-j", "2", "ship.png", "./ship.PNG"}, dir.Path());
        ASSERT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(ReadFileBytes(dir.File("ship.spr"))[5], 3);  // width of ship.PNG
    }
}

TEST_F(ConvertCommand, UsageErrorsConvertNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"convert"},
        {"convert", "--mode", "24", "ship.png"},
        {"convert", "--mask", "none", "ship.png"},
        {"convert", "--format", "elf", "ship.png"},
        {"convert", "--shadow", "--mask", "bitmask", "ship.png"},
        {"convert", "--jobs", "0", "ship.png"},
        {"convert", "--name"},
        {"convert", "--colour", "ship.png"},
        {"convert", "--no-rle=yes", "ship.png"},
        {"transmogrify", "ship.png"},
        {},
    };
    for (const auto& args : cases) {
        const auto result = RunSkarvoSprite(args, dir.Path());
        EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(result.Err.empty());
        EXPECT_FALSE(Exists("ship.spr"));
    }
}

TEST_F(ConvertCommand, HelpAndVersion) {
    const auto help = RunSkarvoSprite({"convert", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--x-origin"), std::string::npos);
    const auto version = RunSkarvoSprite({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_NE(version.Out.find("skarvo-sprite"), std::string::npos);
}

}  // namespace
}  // namespace skarvo
