// A sheet converted with a frame size must give, frame by frame, exactly
// what converting each frame cut out into an image of its own gives: as
// binary files, as assembler source (assembled) and as C source (compiled).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "output/sprite_c_writer.h"
#include "tests/support/random_image.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// The sheet is 15 x 6 pixels, and its frames are numbered row by row from 0, so frame 3 starts the
// second row.
constexpr int32_t Columns = 3;
constexpr int32_t Rows = 2;
constexpr int32_t FrameWidth = 5;  // odd, so that alpha masks end at odd addresses
constexpr int32_t FrameHeight = 3;
// The middle frame of the second row, so that a skipped frame has written ones before and after it
// and a shift in numbering would show.
constexpr int64_t EmptyFrame = 4;

// One combination of settings, run through each of the SheetConversion tests. Title becomes part
// of the test name, so it must be unique and hold only letters, digits and underscores.
struct Case {
    const char* Title;
    ColourMode Mode;
    MaskType Mask;
    bool Rle;
    bool Shadow;
    const char* XOrigin;
    const char* YOrigin;
    const char* Name;  // empty: from the file name
    bool SkipEmpty;
};

// Half of the rows skip the empty frame and half write it. The name 2run starts with a digit,
// which a C identifier cannot, so it exercises CIdentifier as well.
const Case Cases[] = {
    {"Mode16BitmaskCentred", ColourMode::Mode16, MaskType::Bitmask, false, false, "-1", "-1", "", false},
    {"Mode32BitmaskRle", ColourMode::Mode32, MaskType::Bitmask, true, false, "0", "0", "Walk", true},
    {"Mode16AlphaOdd", ColourMode::Mode16, MaskType::Alpha, false, false, "2", "-3", "", true},
    {"Mode32AlphaShadowRle", ColourMode::Mode32, MaskType::Alpha, true, true, "-1", "-1", "2run", false},
    {"Mode64SolidRle", ColourMode::Mode64, MaskType::Solid, true, false, "$10", "7", "", true},
    {"Mode64AlphaRle", ColourMode::Mode64, MaskType::Alpha, true, false, "0", "0", "", false},
};

// GoogleTest finds this by argument-dependent lookup and prints the title in messages instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Title; }

// Leaves out the frame size and SkipEmptyFrames, because SetUp first needs these settings to
// convert single images.
ConversionSettings SettingsOf(const Case& c) {
    ConversionSettings settings;
    settings.ColourChoice = c.Mode;
    settings.MaskChoice = c.Mask;
    settings.RLECompression = c.Rle;
    settings.ShadowEnabled = c.Shadow;
    settings.XOriginText = c.XOrigin;
    settings.YOriginText = c.YOrigin;
    settings.SpriteName = c.Name;
    return settings;
}

// The pixels of one frame of the sheet, cut out here on their own.
RgbaImage FrameOf(const RgbaImage& sheet, int64_t frame) {
    // Frame 4 is in column 4 % 3 = 1 and row 4 / 3 = 1, so its top left pixel is at 5, 3.
    const auto left = static_cast<int32_t>(frame % Columns) * FrameWidth;
    const auto top = static_cast<int32_t>(frame / Columns) * FrameHeight;
    std::vector<uint8_t> rgba;
    for (int32_t y = top; y < top + FrameHeight; ++y) {
        const uint8_t* row = sheet.Row(y);
        // Four bytes per pixel, with the end exclusive: for frame 4 this copies bytes 20 to 39 of
        // each row.
        rgba.insert(rgba.end(), row + left * 4, row + (left + FrameWidth) * 4);
    }
    return test::MakeImage(FrameWidth, FrameHeight, rgba);
}

// A random sheet whose frame EmptyFrame is fully transparent (with colours).
RgbaImage MakeSheet(std::mt19937& random) {
    RgbaImage sheet = test::RandomImage(Columns * FrameWidth, Rows * FrameHeight, random);
    const int32_t left = (EmptyFrame % Columns) * FrameWidth;
    const int32_t top = static_cast<int32_t>(EmptyFrame / Columns) * FrameHeight;
    for (int32_t y = top; y < top + FrameHeight; ++y) {
        // Only the alpha byte, the fourth of each pixel, is cleared. The colours stay random, so a
        // frame counts as empty by its alpha alone.
        for (int32_t x = left; x < left + FrameWidth; ++x) sheet.Row(y)[x * 4 + 3] = 0;
    }
    return sheet;
}

// Holds a sheet in dir_ and, in expected_, the bytes each of its frames gives when converted
// alone. Each test then converts the sheet to one output format and compares the result with
// expected_, frame by frame.
class SheetConversion : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        settings_ = SettingsOf(c);
        // The seed depends only on the case, so a failure can be repeated with the same picture.
        std::mt19937 random(77u + static_cast<uint32_t>(c.Mode) * 5 + static_cast<uint32_t>(c.Mask));
        const RgbaImage sheet = MakeSheet(random);
        test::WriteRgbaPng(dir_.File("sheet.png"), sheet);
        // Each frame as an image of its own, converted with the same settings.
        for (int64_t frame = 0; frame < Columns * Rows; ++frame) {
            const std::string image = framesDir_.File("frame" + std::to_string(frame) + ".png");
            test::WriteRgbaPng(image, FrameOf(sheet, frame));
            ConvertFile(image, settings_);
            // The file is named after the image even when the case types a sprite name. The empty
            // frame is stored too, so the index into expected_ is the frame number even in cases
            // that skip it.
            expected_.push_back(test::ReadFileBytes(framesDir_.File("frame" + std::to_string(frame) + ".spr")));
        }
        // Set only after the single images are converted; with a frame size they would be treated
        // as sheets themselves and get numbered file names.
        settings_.FrameWidth = FrameWidth;
        settings_.FrameHeight = FrameHeight;
        settings_.SkipEmptyFrames = c.SkipEmpty;
    }

    // Counts on the random frames having at least one visible pixel, so that EmptyFrame is the
    // only one that can be skipped.
    bool Written(int64_t frame) const { return !(GetParam().SkipEmpty && frame == EmptyFrame); }
    std::string Label() const { return std::string(*GetParam().Name ? GetParam().Name : "sheet"); }
    // Sorted, because a directory iterator gives its entries in no specified order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The files a conversion says it wrote, and the image beside them: what Files() finds.
    std::vector<std::string> WithImage(const std::vector<std::string>& written) const {
        std::vector<std::string> names = {"sheet.png"};
        for (const std::string& path : written) {
            // Only file names are compared afterwards, so a path into another folder has to be
            // caught here.
            EXPECT_EQ(std::filesystem::path(path).parent_path(), dir_.Path()) << path;
            names.push_back(std::filesystem::path(path).filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Kept apart from framesDir_ so that Files() lists the sheet and its own output, not the
    // single frames and their results.
    test::TempDir dir_;
    test::TempDir framesDir_;
    ConversionSettings settings_;
    std::vector<Bytes> expected_;
};

// A skipped frame leaves a gap in the file numbers: without frame 4, the last file is still
// sheet_5.spr.
TEST_P(SheetConversion, BinaryFilesAreTheFramesOwn) {
    const std::vector<std::string> written = ConvertFile(dir_.File("sheet.png"), settings_).Written;
    std::vector<std::string> expectedFiles = {"sheet.png"};
    for (int64_t frame = 0; frame < Columns * Rows; ++frame) {
        const std::string name = "sheet_" + std::to_string(frame) + ".spr";
        if (!Written(frame)) continue;
        expectedFiles.push_back(name);
        EXPECT_EQ(test::ReadFileBytes(dir_.File(name)), expected_[static_cast<std::size_t>(frame)]) << name;
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(Files(), expectedFiles);
    EXPECT_EQ(WithImage(written), expectedFiles);
}

TEST_P(SheetConversion, AssemblerSourceAssemblesToTheFramesOwnBytes) {
    test::RequireTool(test::Assembler, "binutils-m68k-linux-gnu");
    settings_.BinaryOutput = false;
    const std::vector<std::string> written = ConvertFile(dir_.File("sheet.png"), settings_).Written;
    // Listed before assembling, since Assemble is handed the same folder to work with.
    EXPECT_EQ(Files(), (std::vector<std::string>{"sheet.asm", "sheet.png"}));
    EXPECT_EQ(WithImage(written), Files());
    test::Assembled assembled;
    // A fatal failure inside a helper ends only that helper, so this wrapper is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(test::Assemble(dir_.File("sheet.asm"), dir_, assembled));

    // Each frame where its label stands, the next one at the next even address.
    uint64_t next = 0;
    for (int64_t frame = 0; frame < Columns * Rows; ++frame) {
        const std::string label = "sp_" + Label() + "_" + std::to_string(frame);
        if (!Written(frame)) {
            // A skipped frame has no label and takes no room: next stays as it is, so frame 5 must
            // follow directly after frame 3.
            EXPECT_EQ(assembled.Labels.count(label), 0u) << label;
            continue;
        }
        ASSERT_EQ(assembled.Labels.count(label), 1u) << label << "\n" << test::Slurp(dir_.File("sheet.asm"));
        const uint64_t at = assembled.Labels.at(label);
        EXPECT_EQ(at, next) << label;
        const Bytes& expected = expected_[static_cast<std::size_t>(frame)];
        // Must hold before the range below is built, as iterators past the end of the vector would
        // be undefined behaviour.
        ASSERT_LE(at + expected.size(), assembled.Bytes.size()) << label;
        const Bytes actual(assembled.Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           assembled.Bytes.begin() + static_cast<std::ptrdiff_t>(at + expected.size()));
        if (actual != expected) ADD_FAILURE() << label << ": " << test::FirstDifference(actual, expected);
        // Rounds up to even: a frame ending at 21 puts the next at 22, and one ending at 22 leaves
        // it at 22.
        next = (at + expected.size() + 1) / 2 * 2;
    }
}

TEST_P(SheetConversion, CSourceCompilesToTheFramesOwnBytes) {
    test::RequireTool("cc", "gcc");
    settings_.CSource = true;
    const std::vector<std::string> written = ConvertFile(dir_.File("sheet.png"), settings_).Written;
    // Checked before main.c, the program and its output join the same folder.
    EXPECT_EQ(Files(), (std::vector<std::string>{"sheet.c", "sheet.h", "sheet.png"}));
    EXPECT_EQ(WithImage(written), Files());

    // The program writes each frame's array, and checks the table against them.
    const std::string name = CIdentifier(Label());
    std::string checks;
    int present = 0;
    for (int64_t frame = 0; frame < Columns * Rows; ++frame) {
        if (!Written(frame)) continue;
        const std::string array = name + "_" + std::to_string(frame) + "_spr";
        // Writes as many bytes as the generated size constant says, so a wrong constant shows up
        // as a file of the wrong length.
        checks += "    failed |= save(\"" + dir_.File("frame" + std::to_string(frame) + ".out") + "\", " + array +
                  ", " + array + "_size);\n";
        // The table has no gaps, unlike the array names: when frame 4 is skipped, entry 4 must
        // point to the array of frame 5 and the count is 5.
        checks += "    if (" + name + "_frames[" + std::to_string(present++) + "] != " + array + ") failed |= 4;\n";
    }
    checks += "    if (" + name + "_frame_count != " + std::to_string(present) + ") failed |= 8;\n";
    const std::string text = test::CProgram("#include \"sheet.h\"\n", checks);
    test::WriteFileBytes(dir_.File("main.c"), Bytes(text.begin(), text.end()));
    const std::string program = dir_.File("program");
    // With -Werror, a mere warning about the generated source or header fails the test.
    const test::ToolResult built =
        test::RunTool({"cc", "-Wall", "-Wextra", "-Werror", "-o", program, dir_.File("main.c"), dir_.File("sheet.c")},
                      dir_.File("cc.txt"));
    ASSERT_EQ(built.Status, 0) << built.Messages << "\n" << test::Slurp(dir_.File("sheet.c"));
    const test::ToolResult ran = test::RunTool({program}, dir_.File("run.txt"));
    // The codes are separate bits and can add up: 12 means that both a table entry and the count
    // were wrong.
    ASSERT_EQ(ran.Status, 0) << "1: not written, 4: a table entry, 8: the count\n" << ran.Messages;
    for (int64_t frame = 0; frame < Columns * Rows; ++frame) {
        if (!Written(frame)) continue;
        EXPECT_EQ(test::ReadFileBytes(dir_.File("frame" + std::to_string(frame) + ".out")),
                  expected_[static_cast<std::size_t>(frame)])
            << frame;
    }
}

// The title ends the full test name, as in
// Settings/SheetConversion.BinaryFilesAreTheFramesOwn/Mode16AlphaOdd.
INSTANTIATE_TEST_SUITE_P(Settings, SheetConversion, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Title); });

// A sheet that fails leaves no new file and every old one as it was.
TEST(SheetConversionFailure, LeavesNoFileAndTheOldOnesAsTheyWere) {
    const Bytes old = {'o', 'l', 'd'};
    const struct {
        const char* Title;
        int32_t FrameWidth;
        int32_t FrameHeight;
        OutputFormat Format;
        const char* Folder;  // an output name taken by a folder, or empty
        // A part of the expected message. SetUp of the image depends on it too: a reason starting
        // with "every" makes the sheet transparent.
        const char* Reason;
    } cases[] = {
        {"not a multiple", 4, 3, OutputFormat::Binary, "", "is not a whole number of frames of 4 x 3"},
        {"not a multiple, asm", 3, 4, OutputFormat::Asm, "", "its height of 4"},
        {"not a multiple, C", 5, 5, OutputFormat::C, "", "not a whole number of frames"},
        {"every frame empty", 5, 3, OutputFormat::Binary, "", "every frame is fully transparent"},
        {"a frame's file is a folder", 5, 3, OutputFormat::Binary, "sheet_2.spr", "is a folder"},
        {"the header is a folder", 5, 3, OutputFormat::C, "sheet.h", "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        const test::TempDir dir;
        const bool empty = std::string(c.Reason).starts_with("every");
        // At 10 x 6 pixels, frames of 5 x 3 fit as two rows of two, while the first three cases
        // have a frame size that does not divide the sheet.
        test::WriteRgbaPng(dir.File("sheet.png"),
                           test::FilledImage(10, 6, {9, 9, 9, static_cast<uint8_t>(empty ? 0 : 255)}));
        // Old files lie under names of all three formats. sheet_2.spr, sheet_3.spr and sheet.h are
        // left free, so that writing one of them would change the entry count.
        for (const char* name : {"sheet_0.spr", "sheet_1.spr", "sheet.asm", "sheet.c"}) {
            test::WriteFileBytes(dir.File(name), old);
        }
        // Made before the entries are counted, since the folder is one of them. With sheet_2.spr
        // taken, frames 0 and 1 could be written, yet their old files must survive.
        if (*c.Folder) std::filesystem::create_directory(dir.File(c.Folder));
        const auto before = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
        ConversionSettings settings;
        settings.BinaryOutput = c.Format != OutputFormat::Asm;
        settings.CSource = c.Format == OutputFormat::C;
        settings.FrameWidth = c.FrameWidth;
        settings.FrameHeight = c.FrameHeight;
        // Leaves the transparent sheet with no frame to write, which is an error. The other sheets
        // are opaque, so it skips nothing there.
        settings.SkipEmptyFrames = true;
        try {
            ConvertFile(dir.File("sheet.png"), settings);
            ADD_FAILURE() << "converted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
            // Position 0 means that the message opens with a path in the test folder, so the user
            // learns which file is concerned.
            EXPECT_EQ(std::string(error.what()).find(dir.File("")), 0u) << error.what();
        }
        for (const char* name : {"sheet_0.spr", "sheet_1.spr", "sheet.asm", "sheet.c"}) {
            EXPECT_EQ(test::ReadFileBytes(dir.File(name)), old) << name;
        }
        // An equal count also rules out temporary files left behind under names the test does not
        // know.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), before);
    }
}

}  // namespace
}  // namespace skarvo
