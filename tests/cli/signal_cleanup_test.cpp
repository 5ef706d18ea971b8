#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/random_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

using test::RunningProgram;

bool HasTemporaryFile(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".skarvo-")) return true;
    }
    return false;
}

// Sends signal to the program once a temporary file shows in folder, and
// returns how it ended.
int InterruptOnceWriting(RunningProgram& program, const std::filesystem::path& folder, int signal) {
    // A generous limit, only so that a broken program never hangs the suite.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!HasTemporaryFile(folder)) {
        if (program.Ended()) {
            ADD_FAILURE() << "the program ended before a temporary file was seen";
            return 0;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "no temporary file appeared";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(::kill(program.Pid(), signal), 0);
    return program.WaitForEnd();
}

// Large and uncompressed, so that each sprite takes a while to write;
// several names for the one image, so that writing goes on for longer.
std::vector<std::string> SlowBatch(test::TempDir& dir) {
    test::WriteRgbaPng(dir.File("big0.png"), test::FilledImage(4096, 4096, {10, 20, 30, 255}));
    std::vector<std::string> args{"convert", "--mode", "64", "--no-rle", "-j", "1", dir.File("big0.png")};
    for (int i = 1; i < 8; ++i) {
        const std::string name = dir.File("big" + std::to_string(i) + ".png");
        std::filesystem::create_hard_link(dir.File("big0.png"), name);
        args.push_back(name);
    }
    return args;
}

class InterruptedCommand : public ::testing::TestWithParam<int> {};

// Ctrl-C, kill and a closed terminal in the middle of a batch leave no
// hidden temporary file behind, and the shell still learns which signal
// ended the program.
TEST_P(InterruptedCommand, LeavesNoTemporaryFileAndEndsByTheSignal) {
    const int signal = GetParam();
    test::TempDir dir;
    RunningProgram program(SlowBatch(dir));
    ASSERT_TRUE(program.Started());
    const int status = InterruptOnceWriting(program, dir.Path(), signal);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));
}

// An output name that links into another folder is written there, and the
// temporary file there goes too.
TEST(InterruptedCommandTest, LeavesNoTemporaryFileWhereAnOutputLinkPoints) {
    test::TempDir dir;
    const std::vector<std::string> args = SlowBatch(dir);
    const std::filesystem::path elsewhere = dir.Path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    for (int i = 0; i < 8; ++i) {
        const std::string sprite = "big" + std::to_string(i) + ".spr";
        test::WriteFileBytes((elsewhere / sprite).string(), {1, 2, 3});
        std::filesystem::create_symlink(elsewhere / sprite, dir.File(sprite));
    }
    RunningProgram program(args);
    ASSERT_TRUE(program.Started());
    const int status = InterruptOnceWriting(program, elsewhere, SIGINT);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_FALSE(HasTemporaryFile(elsewhere));
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));
}

struct Interruption {
    int Signal;
    int DelayMs;  // after the start, by the clock alone: each case hits where it may
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
    *out << sigabbrev_np(interruption.Signal) << " after " << interruption.DelayMs << " ms";
}

// A sheet of 64 x 64 frames, converted earlier from other pixels and now
// again, the second run interrupted at some moment: before its first frame,
// while the frames are written, while they are renamed into place, or after
// it has ended. Frame LinkedFrame's file is a symbolic link into another
// folder, where its temporary file is made.
class InterruptedFrameSet : public ::testing::TestWithParam<Interruption> {
protected:
    static constexpr int32_t Side = 64;  // frames across and down
    static constexpr int LinkedFrame = 5;

    static std::string Frame(int frame) { return "sheet_" + std::to_string(frame) + ".spr"; }
    static std::vector<Bytes> ReadSet(const std::filesystem::path& folder) {
        std::vector<Bytes> set;
        for (int frame = 0; frame < Side * Side; ++frame) {
            set.push_back(test::ReadFileBytes((folder / Frame(frame)).string()));
        }
        return set;
    }
    // The sheet converted in a folder of its own.
    static std::vector<Bytes> Converted(const test::TempDir& dir, uint32_t seed) {
        WriteSheet(dir, seed);
        const auto result = test::RunSkarvoSprite({"convert", "--frames", "8x8", "sheet.png"}, dir.Path().string());
        EXPECT_EQ(result.Status, 0) << result.Err;
        return ReadSet(dir.Path());
    }
    static void WriteSheet(const test::TempDir& dir, uint32_t seed) {
        std::mt19937 random(seed);
        test::WriteRgbaPng(dir.File("sheet.png"), test::RandomImage(Side * 8, Side * 8, random));
    }

    static void SetUpTestSuite() {
        oldDir_ = std::make_unique<test::TempDir>();
        oldSet_ = std::make_unique<std::vector<Bytes>>(Converted(*oldDir_, 1));
        const test::TempDir newDir;
        newSet_ = std::make_unique<std::vector<Bytes>>(Converted(newDir, 2));
    }
    static void TearDownTestSuite() {
        oldDir_.reset();
        oldSet_.reset();
        newSet_.reset();
    }

    static inline std::unique_ptr<test::TempDir> oldDir_;  // the earlier run's files
    static inline std::unique_ptr<std::vector<Bytes>> oldSet_;
    static inline std::unique_ptr<std::vector<Bytes>> newSet_;
};

TEST_P(InterruptedFrameSet, LeavesNoTemporaryFileAndAllOldOrAllNewFrames) {
    const auto [signal, delayMs] = GetParam();
    test::TempDir dir;
    const std::filesystem::path elsewhere = dir.Path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    for (int frame = 0; frame < Side * Side; ++frame) {
        const std::filesystem::path copy = frame == LinkedFrame ? elsewhere / Frame(frame) : dir.Path() / Frame(frame);
        std::filesystem::copy_file(oldDir_->Path() / Frame(frame), copy);
        if (frame == LinkedFrame) std::filesystem::create_symlink(copy, dir.Path() / Frame(frame));
    }
    WriteSheet(dir, 2);

    RunningProgram program({"convert", "--frames", "8x8", dir.File("sheet.png")});
    ASSERT_TRUE(program.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(program.Pid(), signal);  // fails harmlessly once the program has ended
    const int status = program.WaitForEnd();

    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << status;
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));
    EXPECT_FALSE(HasTemporaryFile(elsewhere));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / Frame(LinkedFrame)));
    const std::vector<Bytes> set = ReadSet(dir.Path());
    int oldFrames = 0;
    int newFrames = 0;
    for (std::size_t frame = 0; frame < set.size(); ++frame) {
        oldFrames += set[frame] == (*oldSet_)[frame] ? 1 : 0;
        newFrames += set[frame] == (*newSet_)[frame] ? 1 : 0;
    }
    EXPECT_TRUE(oldFrames == Side * Side || newFrames == Side * Side)
        << oldFrames << " old frames, " << newFrames << " new ones";
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedFrameSet,
                         ::testing::Values(Interruption{SIGTERM, 0}, Interruption{SIGINT, 10},
                                           Interruption{SIGTERM, 30}, Interruption{SIGINT, 50},
                                           Interruption{SIGTERM, 70}, Interruption{SIGINT, 90},
                                           Interruption{SIGTERM, 120}, Interruption{SIGINT, 160}),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(info.param.Signal)) + "After" +
                                    std::to_string(info.param.DelayMs) + "ms";
                         });

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCommand, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace skarvo
