#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "tests/support/random_image.h"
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
        // A label from the file name is mended instead; a typed one stands as typed.
        {"a semicolon typed as the name", "ship.png", false, "ship;2", "holds \";\"", "ship.asm"},
        {"a line break typed as the name", "ship.png", false, "two\nlines", "holds a control character", "ship.asm"},
        {"a hyphen typed as the name", "ship.png", false, "hero-ship", "--name", "ship.asm"},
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

// Runs in a child process: the file size limit stands in for a full disk,
// and lets the first chunks of the source text through.
void ConvertOntoAFullDisk(const std::string& input, const std::string& output) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1500000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ConversionSettings settings;
    settings.BinaryOutput = false;
    bool failed = false;
    try {
        ConvertFile(input, settings, {.Threads = ConversionThreads::Two});
    } catch (const Error& error) {
        failed = std::string(error.what()).starts_with(output + ": cannot write");
    }
    std::exit(failed ? 0 : 1);
}

// Source text long enough to be written by the second thread: a write that
// fails there still names the file, and leaves the old file and no trace.
TEST(ConvertFile, AFailedWriteOfLongSourceTextLeavesTheOldFileAndNoTrace) {
    const test::TempDir dir;
    const std::string input = dir.File("ship.png");
    const std::string output = dir.File("ship.asm");
    std::mt19937 random(7);
    test::WriteRgbaPng(input, test::RandomImage(600, 600, random));
    test::WriteFileBytes(output, {9, 9});
    EXPECT_EXIT(ConvertOntoAFullDisk(input, output), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::ReadFileBytes(output), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
}  // namespace skarvo
