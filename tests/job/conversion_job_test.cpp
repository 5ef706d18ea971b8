#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

// Conversions that would damage a file or write source that assembles to
// other bytes are refused, naming the image, and leave everything as it was.
TEST(ConvertFile, RefusesWhatWouldDestroyTheInputOrMisleadTheAssembler) {
    const struct {
        const char* Name;
        const char* FileName;
        bool BinaryOutput;
        const char* SpriteName;
        const char* Reason;
        const char* Output;
    } cases[] = {
        // A PNG named like its own sprite: the content decides the format.
        {"input is its own output", "picture.spr", true, "", "is the input file itself", "picture.spr"},
        {"a semicolon in the file name", "logo;v2.png", false, "", "holds \";\"", "logo;v2.asm"},
        {"a line break in the file name", "two\nlines.png", false, "", "holds a control character", "two\nlines.asm"},
        {"a semicolon typed as the name", "ship.png", false, "ship;2", "--name", "ship.asm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const test::TempDir dir;
        const std::string input = dir.File(c.FileName);
        test::WriteRgbaPng(input, test::FilledImage(3, 2, {255, 0, 0, 255}));
        const std::vector<uint8_t> before = test::ReadFileBytes(input);
        ConversionSettings settings;
        settings.BinaryOutput = c.BinaryOutput;
        settings.SpriteName = c.SpriteName;
        try {
            ConvertFile(input, settings);
            ADD_FAILURE() << "converted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(test::ReadFileBytes(input), before);
        const std::string output = dir.File(c.Output);
        if (output != input) {
            EXPECT_FALSE(std::filesystem::exists(output));
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

}  // namespace
}  // namespace skarvo
