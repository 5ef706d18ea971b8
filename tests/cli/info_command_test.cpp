/*
 * Runs the info command of the sprite program on files in a temporary folder, then checks its exit
 * status and the text on its two output streams. The fixture puts one compressed and one
 * uncompressed sprite there before each test; tests add files of their own and pass bare names,
 * which resolve because the program is given that folder. Descriptions are compared with literal
 * text, so a change of wording, spacing or key order fails here. The status tells outcomes apart:
 * 0 when the files are described, 1 when one of them cannot be, 2 when the arguments are wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/temp_dir.h"

namespace skarvo {
namespace {

using test::RunSkarvoSprite;

class InfoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFileBytes(dir_.File("ship.spr"), test::CompressedSpriteFile);
        test::WriteFileBytes(dir_.File("two.spr"), test::AlphaSpriteFile);
    }

    // Belongs to the fixture, which gtest constructs anew for each test, so the folder is set up
    // again every time.
    test::TempDir dir_;
};

TEST_F(InfoCommand, DescribesEachFieldOnALineOfItsOwn) {
    const auto result = RunSkarvoSprite({"info", "ship.spr", "two.spr"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    // Percentages are stored size over unpacked size: 12 / 32 is 37.5% and 10 / 16 is 62.5%. Flags
    // 0x00E0 are the 0x0020 of the alpha mask, which two.spr has alone, plus two bits for the two
    // compressed blocks. A height of 1 takes the singular, and a blank line separates files but
    // does not follow the last.
    EXPECT_EQ(result.Out,
              "ship.spr:\n"
              "  form:          Mode 32 (0x0220)\n"
              "  flags:         0x00E0 (alpha mask, pattern compressed, mask compressed)\n"
              "  width:         16 pixels\n"
              "  height:        1 pixel\n"
              "  origin:        x 0, y 0\n"
              "  pattern block: 12 bytes, RLE compressed from 32 bytes (37.5%)\n"
              "  mask block:    10 bytes, RLE compressed from 16 bytes (62.5%)\n"
              "\n"
              "two.spr:\n"
              "  form:          Mode 32 (0x0220)\n"
              "  flags:         0x0020 (alpha mask, not compressed)\n"
              "  width:         2 pixels\n"
              "  height:        1 pixel\n"
              "  origin:        x 0, y 0\n"
              "  pattern block: 4 bytes, not compressed\n"
              "  mask block:    2 bytes, not compressed\n");
}

TEST_F(InfoCommand, SolidSpritesAndNegativeOriginsInWordsAndInJson) {
    // Mode 16 without mask, 1 x 1 pixel, origin -5, -1.
    test::WriteFileBytes(dir_.File("dot.spr"),
                         {0x02, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0xFF, 0xFB, 0xFF, 0xFF, 0x00, 0x00,
                          0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00});
    // Origins are signed 16-bit big-endian numbers: the bytes FF FB are 65531, which less 65536
    // gives -5, and FF FF gives -1.
    const auto text = RunSkarvoSprite({"info", "dot.spr"}, dir_.Path());
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("  flags:         0x0000 (no mask, not compressed)\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("  origin:        x -5, y -1\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("  mask block:    none\n"), std::string::npos) << text.Out;

    const auto json = RunSkarvoSprite({"info", "--json", "dot.spr", "ship.spr"}, dir_.Path());
    EXPECT_EQ(json.Status, 0) << json.Err;
    // JSON gives form and flags in decimal: 528 is 0x0210 and 224 is 0x00E0. The mask block of
    // ship.spr starts at 36, right after the 12 pattern bytes from offset 24. Compressed blocks
    // have a ratio, the uncompressed one has none, and a sprite without a mask has null for its
    // mask block.
    EXPECT_EQ(
        json.Out,
        "[\n"
        "  {\"file\": \"dot.spr\", \"mode\": 16, \"form\": 528, \"flags\": 0, \"mask\": \"none\", \"width\": 1, "
        "\"height\": 1, \"x_origin\": -5, \"y_origin\": -1, \"pattern_block\": {\"offset\": 24, \"length\": 4, "
        "\"compressed\": false, \"uncompressed_length\": 4}, \"mask_block\": null},\n"
        "  {\"file\": \"ship.spr\", \"mode\": 32, \"form\": 544, \"flags\": 224, \"mask\": \"alpha\", \"width\": 16, "
        "\"height\": 1, \"x_origin\": 0, \"y_origin\": 0, \"pattern_block\": {\"offset\": 24, \"length\": 12, "
        "\"compressed\": true, \"uncompressed_length\": 32, \"ratio\": 0.3750}, \"mask_block\": {\"offset\": 36, "
        "\"length\": 10, \"compressed\": true, \"uncompressed_length\": 16, \"ratio\": 0.6250}}\n"
        "]\n");
}

TEST_F(InfoCommand, JsonFileNamesAreEscapedAndValidUtf8) {
    // The name holds quotes, a backslash, the two-byte UTF-8 letter C3 A4 and a lone FF, which no
    // valid UTF-8 text can contain.
    const std::string name = "a \"b\"\\\xC3\xA4\xFF.spr";
    test::WriteFileBytes(dir_.File(name), test::AlphaSpriteFile);
    const auto json = RunSkarvoSprite({"info", "--json", name}, dir_.Path());
    EXPECT_EQ(json.Status, 0) << json.Err;
    // Quotes and the backslash gain a backslash, the valid letter passes unchanged, and FF becomes
    // EF BF BD, the replacement character U+FFFD.
    EXPECT_NE(json.Out.find("{\"file\": \"a \\\"b\\\"\\\\\xC3\xA4\xEF\xBF\xBD.spr\","), std::string::npos) << json.Out;
}

TEST_F(InfoCommand, EachDamagedFileIsNamedWithItsFaultAndTheOthersStillDescribed) {
    std::vector<std::string> args = {"info"};
    for (const auto& damaged : test::DamagedSprites()) {
        test::WriteFileBytes(dir_.File(damaged.FileName), damaged.Bytes);
        args.push_back(damaged.FileName);
    }
    // The good sprite comes after the damaged ones, so it is described only if the command carries
    // on past a fault.
    args.push_back("ship.spr");
    args.push_back("missing.spr");

    const auto result = RunSkarvoSprite(args, dir_.Path());
    EXPECT_EQ(result.Status, 1);
    for (const auto& damaged : test::DamagedSprites()) {
        EXPECT_NE(result.Err.find(std::string(damaged.FileName) + ": " + damaged.Fault), std::string::npos)
            << damaged.FileName << "\n"
            << result.Err;
    }
    EXPECT_NE(result.Err.find("missing.spr: No such file or directory\n"), std::string::npos) << result.Err;
    // Position 0 also shows that the damaged files before it put nothing on standard output.
    EXPECT_EQ(result.Out.find("ship.spr:\n"), 0u) << result.Out;
}

TEST_F(InfoCommand, UsageErrors) {
    // No arguments at all, an option without a file, an unknown option, and a value for a flag
    // that takes none.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info"}, {"info", "--json"}, {"info", "--verbose", "ship.spr"}, {"info", "--json=yes", "ship.spr"}}) {
        const auto result = RunSkarvoSprite(args, dir_.Path());
        EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(result.Out.empty()) << result.Out;
        EXPECT_NE(result.Err.find("skarvo-sprite info: "), std::string::npos) << result.Err;
    }
    const auto help = RunSkarvoSprite({"info", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.find("Usage: skarvo-sprite info"), 0u);
}

}  // namespace
}  // namespace skarvo
