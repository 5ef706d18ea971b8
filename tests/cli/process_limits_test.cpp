#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/random_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::RunSkarvoSprite;
using test::RunSkarvoSpriteUnder;

bool HasTemporaryFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(".skarvo-") && name.ends_with(".tmp")) return true;
    }
    return false;
}

// The images and sprites the commands work on, made once per test.
class Sources {
public:
    Sources() {
        std::mt19937 random(22);
        test::WriteRgbaPng(dir_.File("small.png"), test::RandomImage(5, 3, random));
        // Large enough for a second thread to build it, and for its
        // assembler text to be written by a thread of its own.
        test::WriteRgbaPng(dir_.File("noise.png"), test::RandomImage(512, 512, random));
        // Large enough for the second thread to start before the first row.
        test::WriteRgbaPng(dir_.File("large.png"), test::FilledImage(1500, 1500, {10, 200, 30, 255}));
        // Small once compressed.
        test::WriteRgbaPng(dir_.File("plain.png"), test::FilledImage(256, 256, {200, 10, 30, 255}));
        test::WriteFileBytes(dir_.File("ship.spr"), test::AlphaSpriteFile);
        const test::ProgramResult sprites = RunSkarvoSprite({"convert", "noise.png", "plain.png"}, dir_.Path());
        EXPECT_EQ(sprites.Status, 0) << sprites.Err;
    }

    // A fresh folder with copies of all sources that everyone may write.
    void CopyInto(const test::TempDir& folder) const {
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            fs::copy_file(entry.path(), folder.Path() / entry.path().filename());
        }
        fs::permissions(folder.Path(), fs::perms::all);
    }

private:
    test::TempDir dir_;
};

std::string Command(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Regression: a command whose signal cleanup thread the system refused
// ended by std::terminate. Each thread a command may start is refused in
// turn, as the limit allows one thread more: the first to start takes it.
TEST(ProcessLimit, ARefusedThreadLeavesItsWorkToTheOthersAndTheBytesUnchanged) {
    const Sources sources;
    struct Case {
        rlim_t Processes;
        std::vector<std::string> Args;
        std::vector<std::string> Outputs;
    };
    const std::vector<Case> cases = {
        // The signal cleanup's thread, then the batch's.
        {1, {"convert", "-j", "1", "small.png"}, {"small.spr"}},
        {1, {"convert", "-j", "2", "small.png", "noise.png"}, {"small.spr", "noise.spr"}},
        {2, {"convert", "-j", "2", "small.png", "noise.png"}, {"small.spr", "noise.spr"}},
        {3, {"convert", "-j", "3", "small.png", "noise.png", "large.png"}, {"small.spr", "noise.spr", "large.spr"}},
        // A large image's second thread, and the thread that writes a long text.
        {1, {"convert", "-j", "2", "--format", "asm", "noise.png"}, {"noise.asm"}},
        {2, {"convert", "-j", "2", "--format", "asm", "noise.png"}, {"noise.asm"}},
        {3, {"convert", "-j", "2", "--format", "asm", "noise.png"}, {"noise.asm"}},
        // A second thread that starts before the image's first row.
        {1, {"convert", "-j", "2", "large.png"}, {"large.spr"}},
        {2, {"convert", "-j", "2", "large.png"}, {"large.spr"}},
        {1, {"decode", "ship.spr"}, {"ship.spr.png"}},
        {1, {"thumbnail", "ship.spr", "thumb.png"}, {"thumb.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Command(c.Args) + " with a process limit of " + std::to_string(c.Processes));
        const test::TempDir free;
        const test::TempDir limited;
        sources.CopyInto(free);
        sources.CopyInto(limited);
        for (const std::string& output : c.Outputs) fs::remove(limited.File(output));
        const test::ProgramResult expected = RunSkarvoSprite(c.Args, free.Path());
        ASSERT_EQ(expected.Status, 0) << expected.Err;
        test::ProgramSetup setup;
        setup.Folder = limited.Path();
        setup.Processes = c.Processes;
        const test::SetUpRun run = RunSkarvoSpriteUnder(setup, c.Args);
        if (!run.Unavailable.empty()) GTEST_SKIP() << run.Unavailable;
        EXPECT_EQ(run.Result.Status, 0);
        EXPECT_EQ(run.Result.Err, "");
        for (const std::string& output : c.Outputs) {
            if (!fs::exists(limited.File(output))) {
                ADD_FAILURE() << output << " was not written";
                continue;
            }
            EXPECT_EQ(ReadFileBytes(limited.File(output)), ReadFileBytes(free.File(output))) << output;
        }
    }
}

// Regression: beyond the file-size limit, SIGXFSZ ended the command without
// a word and left the temporary file.
TEST(FileSizeLimit, AFileBeyondItFailsByNameAndTheOthersAreWritten) {
    const Sources sources;
    struct Case {
        std::vector<std::string> Args;
        std::string TooLarge;              // exists beforehand
        std::vector<std::string> Written;  // by the other file of the batch
    };
    const std::vector<Case> cases = {
        {{"convert", "noise.png", "plain.png"}, "noise.spr", {"plain.spr"}},
        {{"convert", "--format", "asm", "noise.png", "plain.png"}, "noise.asm", {"plain.asm"}},
        {{"convert", "--format", "c", "noise.png", "plain.png"}, "noise.c", {"plain.c", "plain.h"}},
        {{"convert", "--frames", "256x256", "noise.png", "plain.png"}, "noise_0.spr", {"plain_0.spr"}},
        {{"decode", "--force", "noise.spr", "plain.spr"}, "noise.spr.png", {"plain.spr.png"}},
        {{"thumbnail", "-s", "512", "noise.spr", "thumb.png"}, "thumb.png", {}},
    };
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const Case& c : cases) {
        SCOPED_TRACE(Command(c.Args));
        const test::TempDir dir;
        sources.CopyInto(dir);
        for (const std::string& output : c.Written) fs::remove(dir.File(output));
        test::WriteFileBytes(dir.File(c.TooLarge), earlier);
        test::ProgramSetup setup;
        setup.Folder = dir.Path();
        setup.FileBytes = 100 * 1024;
        const test::SetUpRun run = RunSkarvoSpriteUnder(setup, c.Args);
        if (!run.Unavailable.empty()) GTEST_SKIP() << run.Unavailable;
        EXPECT_EQ(run.Result.Status, 1);
        EXPECT_NE(run.Result.Err.find(c.TooLarge + ": cannot write: File too large\n"), std::string::npos)
            << run.Result.Err;
        EXPECT_EQ(ReadFileBytes(dir.File(c.TooLarge)), earlier);
        for (const std::string& output : c.Written) EXPECT_TRUE(fs::exists(dir.File(output))) << output;
        EXPECT_FALSE(HasTemporaryFile(dir.Path()));
    }
}

}  // namespace
}  // namespace skarvo
