// build --list-outputs: every file the list would write, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a program is started to read it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Paths are relative to the folder and folders themselves are left out; a set, so the unspecified
// order of the directory walk does not matter.
Names FilesUnder(const fs::path& folder) {
    Names files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

class ListOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "enemies");
        test::WriteRgbaPng(dir_.File("ship.png"), test::FilledImage(3, 2, {255, 0, 0, 255}));
        test::WriteRgbaPng(dir_.File("hero.png"), test::FilledImage(2, 2, {255, 0, 0, 255}));
        test::WriteRgbaPng(dir_.File("walk.png"), test::FilledImage(6, 4, {0, 255, 0, 255}));
        test::WriteRgbaPng(dir_.File("run.png"), test::FilledImage(6, 4, {0, 0, 0, 0}));
        test::WriteRgbaPng(dir_.File("enemies/a.png"), test::FilledImage(2, 2, {0, 0, 255, 255}));
        test::WriteRgbaPng(dir_.File("enemies/b.png"), test::FilledImage(2, 2, {0, 0, 255, 255}));
        WriteText(dir_.File("sprites.list"),
                  "ship.png --format c\n"
                  "hero.png --format asm --underscore\n"
                  "walk.png --frames 2x2\n"
                  "run.png --frames 3x2 --format asm\n"
                  "enemies/*.png\n");
    }

    test::TempDir dir_;
};

// From the list above: format c gives a header and a source; --underscore turns hero.asm into
// hero_asm; walk.png, 6 x 4 cut into 2 x 2, gives 3 x 2 = 6 numbered sprites; run.png has 4 frames
// but one assembler file; the pattern gives one sprite per image, in the image's folder.
const char* const Listed =
    "ship.h\nship.c\nhero_asm\nwalk_0.spr\nwalk_1.spr\nwalk_2.spr\nwalk_3.spr\nwalk_4.spr\nwalk_5.spr\n"
    "run.asm\nenemies/a.spr\nenemies/b.spr\n";

TEST_F(ListOutputs, NamesEveryFileTheBuildWritesInTheListsOrderAndWritesNothing) {
    const Names before = FilesUnder(dir_.Path());
    const auto listed = test::RunSkarvoSprite({"build", "--list-outputs"}, dir_.Path().string());
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Out, Listed);
    EXPECT_EQ(FilesUnder(dir_.Path()), before);

    ASSERT_EQ(test::RunSkarvoSprite({"build"}, dir_.Path().string()).Status, 0);
    Names written;
    // State that the build keeps beside the list is not an output, so new names starting with
    // .sprites.list are left out.
    for (const std::string& file : FilesUnder(dir_.Path())) {
        if (!before.contains(file) && !file.starts_with(".sprites.list")) written.insert(file);
    }
    Names names;
    std::string text = Listed;
    // Cuts at each newline: ship.h ends at 6, so the next name starts at 7. The text ends with a
    // newline, so no name is lost when find gives npos.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        names.insert(text.substr(at, end - at));
    }
    EXPECT_EQ(written, names);
}

TEST_F(ListOutputs, Print0EndsEachNameWithANulByte) {
    fs::rename(dir_.File("ship.png"), dir_.File("new\nline.png"));
    // The quotes keep the newline inside one name instead of ending the list's line there.
    WriteText(dir_.File("sprites.list"), "'new\nline.png' --format c\n");
    const auto listed = test::RunSkarvoSprite({"build", "--list-outputs", "--print0"}, dir_.Path().string());
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    // Each name is 10 characters and a NUL, 22 in all; without the length the string would end at
    // the first NUL.
    EXPECT_EQ(listed.Out, std::string("new\nline.h\0new\nline.c\0", 22));
}

TEST_F(ListOutputs, ASheetWhoseImageCannotBeReadFailsNamingIt) {
    // The number of frames depends on the sheet's size, so even a listing has to open this image.
    WriteText(dir_.File("walk.png"), "not a PNG image");
    const auto listed = test::RunSkarvoSprite({"build", "--list-outputs"}, dir_.Path().string());
    EXPECT_EQ(listed.Status, 1);
    EXPECT_TRUE(listed.Err.starts_with("walk.png: ")) << listed.Err;
    // The others are still listed.
    EXPECT_NE(listed.Out.find("enemies/b.spr\n"), std::string::npos) << listed.Out;
}

}  // namespace
}  // namespace skarvo
