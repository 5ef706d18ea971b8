#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/noise_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

// An input cut short while the program reads it, as by an editor that saves
// in place, fails as changed, and the program goes on with the other files
// and ends with status 1 rather than by SIGBUS. The cut comes the moment the
// program maps the file, from a library loaded into it.
namespace skarvo {
namespace {

TEST(CutShortInput, IsNamedAsChangedAndTheOtherFilesGoOn) {
    const test::TempDir dir;
    std::vector<uint8_t> large;
    for (const test::NoiseFile& noise : test::LargeNoiseFiles()) {
        if (noise.Extension == "bmp") large = noise.Bytes;
    }
    test::WriteFileBytes(dir.File("large.bmp"), large);
    ASSERT_EQ(test::RunSkarvoSprite({"convert", "--mode", "64", "--mask", "solid", "--no-rle", "large.bmp"}, dir.Path())
                  .Status,
              0);
    const std::vector<uint8_t> sprite = test::ReadFileBytes(dir.File("large.spr"));
    ASSERT_GT(sprite.size(), std::size_t{1} << 20);
    test::WriteRgbaPng(dir.File("good.png"), test::MakeImage(1, 1, {1, 2, 3, 255}));
    ASSERT_EQ(test::RunSkarvoSprite({"convert", "good.png"}, dir.Path()).Status, 0);

    struct Case {
        std::string Command;
        std::string Cut;
        std::size_t CutTo;
        std::string OtherOutput;  // what the file after it leaves behind; none for info, which prints
    };
    std::vector<Case> cases;
    for (const test::NoiseFile& noise : test::LargeNoiseFiles()) {
        const std::string name = "ship." + noise.Extension;
        test::WriteFileBytes(dir.File(name + ".whole"), noise.Bytes);
        // Before the signature was read, and after the header was.
        cases.push_back({"convert", name, 0, "good.spr"});
        cases.push_back({"convert", name, noise.Bytes.size() / 2, "good.spr"});
    }
    test::WriteFileBytes(dir.File("ship.spr.whole"), sprite);
    cases.push_back({"decode", "ship.spr", sprite.size() / 2, "good.spr.png"});
    cases.push_back({"info", "ship.spr", 0, ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command + " " + c.Cut + " cut to " + std::to_string(c.CutTo) + " bytes");
        std::filesystem::copy_file(dir.File(c.Cut + ".whole"), dir.File(c.Cut),
                                   std::filesystem::copy_options::overwrite_existing);
        if (!c.OtherOutput.empty()) std::filesystem::remove(dir.File(c.OtherOutput));
        test::ProgramSetup setup;
        setup.Folder = dir.Path();
        setup.Environment = {std::string("LD_PRELOAD=") + SKARVO_CUT_AFTER_MAP, "SKARVO_TEST_CUT_FILE=" + c.Cut,
                             "SKARVO_TEST_CUT_TO=" + std::to_string(c.CutTo)};
        const std::string other = c.Command == "convert" ? "good.png" : "good.spr";
        const test::SetUpRun run = test::RunSkarvoSpriteUnder(setup, {c.Command, c.Cut, other});
        EXPECT_EQ(run.Result.Status, 1) << run.Result.Err;
        EXPECT_EQ(run.Result.Err, c.Cut + ": changed while it was read\n");
        if (c.OtherOutput.empty()) {
            EXPECT_NE(run.Result.Out.find("good.spr"), std::string::npos) << run.Result.Out;
        } else {
            EXPECT_TRUE(std::filesystem::exists(dir.File(c.OtherOutput)));
        }
    }
}

}  // namespace
}  // namespace skarvo
