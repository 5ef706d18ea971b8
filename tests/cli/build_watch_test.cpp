// skarvo-sprite build --watch against files written as editors and tools
// write them: in place in several steps, or as a new file renamed over the
// old one. The waits are generous limits for an event, never measurements.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// skarvo-sprite build --watch running in a folder, its output going to
// files; Ctrl-C's signal at its default action whatever the test runner
// ignores. Killed and reaped if the test leaves early.
class WatchingBuild {
public:
    WatchingBuild(const test::TempDir& folder, const test::TempDir& capture)
        : out_(capture.File("out")),
          err_(capture.File("err")),
          program_({"build", "--watch", "-j1"}, {folder.Path().string(), out_, err_}) {}

    bool Started() const { return program_.Started(); }
    std::string Out() const { return ReadText(out_); }
    std::string Err() const { return ReadText(err_); }

    // Waits until the condition holds, for at most a minute, so that a
    // broken program never hangs the suite.
    bool WaitFor(const std::function<bool()>& condition) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool WaitForLines(std::size_t lines) const {
        return WaitFor([&] {
            const std::string out = Out();
            return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= lines;
        });
    }

    // Sends Ctrl-C's signal and returns the wait status.
    int Interrupt() {
        ::kill(program_.Pid(), SIGINT);
        return program_.WaitForEnd();
    }

private:
    std::string out_;
    std::string err_;
    test::RunningProgram program_;
};

// The PNG of a w x h image, as bytes to write in steps.
Bytes PngBytes(int32_t width, int32_t height, uint8_t red) {
    const test::TempDir dir;
    test::WriteRgbaPng(dir.File("a.png"), test::FilledImage(width, height, {red, 40, 80, 200}));
    return test::ReadFileBytes(dir.File("a.png"));
}

// What convert makes of the image with the options.
Bytes Converted(const Bytes& png, const std::vector<std::string>& options) {
    const test::TempDir dir;
    test::WriteFileBytes(dir.File("pointer.png"), png);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("pointer.png");
    EXPECT_EQ(test::RunSkarvoSprite(args, dir.Path().string()).Status, 0);
    return test::ReadFileBytes(dir.File("pointer.spr"));
}

// Writes the bytes in two parts with a pause between, the file open throughout.
void WriteInSteps(const std::string& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::size_t half = bytes.size() / 2;
    EXPECT_EQ(::write(fd, bytes.data(), half), static_cast<ssize_t>(half));
    // Longer than the watch waits for writes to settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(::write(fd, bytes.data() + half, bytes.size() - half), static_cast<ssize_t>(bytes.size() - half));
    ::close(fd);
}

// As an editor saves: a new file written in steps, then renamed over the old one.
void SaveByRename(const test::TempDir& dir, const std::string& name, const Bytes& bytes) {
    WriteInSteps(dir.File("." + name + ".swp"), bytes);
    fs::rename(dir.File("." + name + ".swp"), dir.File(name));
}

bool HasTemporaryFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".skarvo-")) return true;
    }
    return false;
}

TEST(BuildWatch, ConvertsEachChangeOnceItIsCompleteAndEndsCleanly) {
    const test::TempDir dir;
    const test::TempDir capture;
    const std::string converted = "pointer.png: converted\n";
    const Bytes first = PngBytes(24, 16, 10);
    test::WriteFileBytes(dir.File("pointer.png"), first);
    SaveByRename(dir, "sprites.list", {'p', 'o', 'i', 'n', 't', 'e', 'r', '.', 'p', 'n', 'g',
                                       ' ', '-', '-', 'm', 'o', 'd', 'e', ' ', '6', '4', '\n'});
    WatchingBuild watch(dir, capture);
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(watch.WaitForLines(1)) << watch.Err();
    EXPECT_EQ(watch.Out(), converted);

    // Truncated and written in place: converted once, from the whole file.
    const Bytes second = PngBytes(30, 20, 20);
    WriteInSteps(dir.File("pointer.png"), second);
    ASSERT_TRUE(watch.WaitForLines(2)) << watch.Out() << watch.Err();
    EXPECT_EQ(test::ReadFileBytes(dir.File("pointer.spr")), Converted(second, {"--mode", "64"}));

    // Written to a new file and renamed over the image.
    const Bytes third = PngBytes(12, 40, 30);
    SaveByRename(dir, "pointer.png", third);
    ASSERT_TRUE(watch.WaitForLines(3)) << watch.Out() << watch.Err();
    EXPECT_EQ(test::ReadFileBytes(dir.File("pointer.spr")), Converted(third, {"--mode", "64"}));

    // A list with an error is reported, and the last good list stays.
    const std::string bad = "pointer.png --mdoe 16\n";
    WriteInSteps(dir.File("sprites.list"), Bytes(bad.begin(), bad.end()));
    ASSERT_TRUE(watch.WaitFor([&] { return !watch.Err().empty(); })) << watch.Out();
    EXPECT_EQ(watch.Err(), "sprites.list:1: unknown option --mdoe\n");
    const Bytes fourth = PngBytes(8, 8, 40);
    SaveByRename(dir, "pointer.png", fourth);
    ASSERT_TRUE(watch.WaitForLines(4)) << watch.Out() << watch.Err();
    EXPECT_EQ(test::ReadFileBytes(dir.File("pointer.spr")), Converted(fourth, {"--mode", "64"}));

    // The list mended, with other settings: the image is converted with them.
    const std::string good = "pointer.png --mode 16\n";
    SaveByRename(dir, "sprites.list", Bytes(good.begin(), good.end()));
    ASSERT_TRUE(watch.WaitForLines(5)) << watch.Out() << watch.Err();
    EXPECT_EQ(test::ReadFileBytes(dir.File("pointer.spr")), Converted(fourth, {"--mode", "16"}));

    // One line per conversion, and no failure from a half-written file.
    EXPECT_EQ(watch.Out(), converted + converted + converted + converted + converted);
    EXPECT_EQ(watch.Err(), "sprites.list:1: unknown option --mdoe\n");

    const int status = watch.Interrupt();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));
    // What the last build recorded: the next build finds it up to date.
    const auto again = test::RunSkarvoSprite({"build"}, dir.Path().string());
    EXPECT_EQ(again.Out, "the 1 sprite is up to date\n") << again.Err;
}

// Ctrl-C in the middle of a conversion leaves no temporary file behind.
TEST(BuildWatch, CtrlCWhileConvertingLeavesNoTemporaryFile) {
    const test::TempDir dir;
    const test::TempDir capture;
    // Large and uncompressed, so that the sprite takes a while to write.
    test::WriteRgbaPng(dir.File("big.png"), test::FilledImage(2048, 2048, {10, 20, 30, 255}));
    std::ofstream(dir.File("sprites.list")) << "big.png --mode 64 --no-rle\n";
    WatchingBuild watch(dir, capture);
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(watch.WaitFor([&] { return HasTemporaryFile(dir.Path()) || !watch.Out().empty(); }));
    const int status = watch.Interrupt();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));
}

}  // namespace
}  // namespace skarvo
