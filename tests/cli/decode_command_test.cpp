/*
 * Runs the program's decode command on sprite files in a temporary folder and checks the PNG files
 * it writes, its messages and its exit status. The fixture puts a good ship.spr into a new folder
 * for each test; the tests add other sprites or older files beside it and read results back as
 * pixels. Several tests end by listing the whole folder, which shows that a refused or failed run
 * leaves no extra file. Status 1 stands for a file that failed and 2 for a command line that was
 * refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/read_png.h"
#include "tests/cli/run_program.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/temp_dir.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Png;
using test::ReadPng;
using test::RunSkarvoSprite;

// Lists the names directly inside the folder. A directory iterator gives entries in no fixed
// order, so they are sorted to make comparison with a written-out list possible.
std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class DecodeCommand : public ::testing::Test {
protected:
    // This sprite decodes to two pixels, opaque red and blue with alpha 128, which the tests below
    // expect wherever ship.spr is decoded.
    void SetUp() override { test::WriteFileBytes(dir_.File("ship.spr"), test::AlphaSpriteFile); }

    test::TempDir dir_;
};

TEST_F(DecodeCommand, WritesAnRgbaPngNamedAfterTheSprite) {
    test::WriteFileBytes(dir_.File("row.spr"), test::CompressedSpriteFile);
    const auto result = RunSkarvoSprite({"decode", "ship.spr", "row.spr"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(result.Out.empty()) << result.Out;

    // The new extension is added to the full name and does not replace .spr.
    const Png ship = ReadPng(dir_.File("ship.spr.png"));
    EXPECT_EQ(ship.Format, static_cast<uint32_t>(PNG_FORMAT_RGBA));
    EXPECT_EQ(ship.Width, 2u);
    EXPECT_EQ(ship.Height, 1u);
    EXPECT_EQ(ship.Pixels, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));

    const Png row = ReadPng(dir_.File("row.spr.png"));
    EXPECT_EQ(row.Width, 16u);
    Bytes red;
    for (int i = 0; i < 16; ++i) red.insert(red.end(), {255, 0, 0, 255});
    // Sixteen pixels of four bytes make 64 bytes, so together with the width of 16 this also fixes
    // the height at 1.
    EXPECT_EQ(row.Pixels, red);
}

TEST_F(DecodeCommand, NeverOverwritesWithoutForce) {
    test::WriteFileBytes(dir_.File("ship.spr.png"), {'o', 'l', 'd'});
    test::WriteFileBytes(dir_.File("mine.png"), {'m', 'i', 'n', 'e'});

    const auto kept = RunSkarvoSprite({"decode", "ship.spr"}, dir_.Path());
    EXPECT_EQ(kept.Status, 1);
    // The message names the sprite first and then the output file that stood in the way.
    EXPECT_EQ(kept.Err, "ship.spr: ship.spr.png: already exists; use --force to replace it\n");
    EXPECT_EQ(test::ReadFileBytes(dir_.File("ship.spr.png")), (Bytes{'o', 'l', 'd'}));

    // Naming the output with -o is not taken as leave to replace it; that needs --force as well.
    const auto keptOutput = RunSkarvoSprite({"decode", "-o", "mine.png", "ship.spr"}, dir_.Path());
    EXPECT_EQ(keptOutput.Status, 1);
    EXPECT_EQ(test::ReadFileBytes(dir_.File("mine.png")), (Bytes{'m', 'i', 'n', 'e'}));

    const auto forced = RunSkarvoSprite({"decode", "--force", "ship.spr", "--output=mine.png"}, dir_.Path());
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_EQ(ReadPng(dir_.File("mine.png")).Pixels, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
    // The forced run replaced mine.png and added no other file.
    EXPECT_EQ(FileNames(dir_.Path()), (std::vector<std::string>{"mine.png", "ship.spr", "ship.spr.png"}));
}

TEST_F(DecodeCommand, EachDamagedFileIsNamedWithItsFaultAndTheOthersStillDecoded) {
    std::vector<std::string> args = {"decode"};
    for (const auto& damaged : test::DamagedSprites()) {
        test::WriteFileBytes(dir_.File(damaged.FileName), damaged.Bytes);
        args.push_back(damaged.FileName);
    }
    // The good sprite comes last, so it is reached only if the command goes on after each damaged
    // one.
    args.push_back("ship.spr");

    const auto result = RunSkarvoSprite(args, dir_.Path());
    EXPECT_EQ(result.Status, 1);
    for (const auto& damaged : test::DamagedSprites()) {
        EXPECT_NE(result.Err.find(std::string(damaged.FileName) + ": " + damaged.Fault), std::string::npos)
            << damaged.FileName << "\n"
            << result.Err;
        EXPECT_FALSE(std::filesystem::exists(dir_.File(std::string(damaged.FileName) + ".png")));
    }
    EXPECT_EQ(ReadPng(dir_.File("ship.spr.png")).Pixels, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST_F(DecodeCommand, AFailedWriteLeavesNoFileBehind) {
    // A 0 x 0 sprite decodes, but PNG cannot hold it.
    test::WriteFileBytes(dir_.File("empty.spr"),
                         {0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The header gives width 0 and height 0, and its offset of 12, counted from byte 12, points to
    // 24, the end of the file. The sprite is therefore valid but has no pixels, and the failure
    // comes only when the PNG is to be written.
    const auto empty = RunSkarvoSprite({"decode", "empty.spr"}, dir_.Path());
    EXPECT_EQ(empty.Status, 1);
    EXPECT_EQ(empty.Err, "empty.spr: empty.spr.png: an image of 0 x 0 pixels cannot be stored as PNG\n");

    const auto nowhere = RunSkarvoSprite({"decode", "-o", "no/such/folder.png", "ship.spr"}, dir_.Path());
    EXPECT_EQ(nowhere.Status, 1);
    EXPECT_EQ(nowhere.Err, "ship.spr: no/such/folder.png: cannot create the file: No such file or directory\n");
    // Neither failed run left an output, not even an empty one.
    EXPECT_EQ(FileNames(dir_.Path()), (std::vector<std::string>{"empty.spr", "ship.spr"}));
}

TEST_F(DecodeCommand, UsageErrorsDecodeNothing) {
    // With two.spr present, the case of one -o for two sprites can fail only for its usage and not
    // for a missing file.
    test::WriteFileBytes(dir_.File("two.spr"), test::AlphaSpriteFile);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"decode"},
                                               {"decode", "-o", "out.png"},
                                               {"decode", "-o", "out.png", "ship.spr", "two.spr"},
                                               {"decode", "ship.spr", "-o"},
                                               {"decode", "--force=yes", "ship.spr"},
                                               {"decode", "--overwrite", "ship.spr"}}) {
        const auto result = RunSkarvoSprite(args, dir_.Path());
        EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(result.Err.find("skarvo-sprite decode: "), std::string::npos) << result.Err;
        // Checked after each case, so a command line that decoded anything is caught at once.
        EXPECT_EQ(FileNames(dir_.Path()), (std::vector<std::string>{"ship.spr", "two.spr"}));
    }
    const auto help = RunSkarvoSprite({"decode", "--help"});
    EXPECT_EQ(help.Status, 0);
    // Position 0 means that the help opens with the usage line and goes to standard output.
    EXPECT_EQ(help.Out.find("Usage: skarvo-sprite decode"), 0u);
}

}  // namespace
}  // namespace skarvo
