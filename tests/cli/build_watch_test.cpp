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
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/watch.h"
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

// Moves a complete image into place at once, as a copy would be seen when done.
void PlaceImage(const test::TempDir& dir, const std::string& name, uint8_t red) {
    test::WriteRgbaPng(dir.File(".placed.png"), test::FilledImage(8, 8, {red, 40, 80, 200}));
    fs::rename(dir.File(".placed.png"), dir.File(name));
}

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// A folder of images removed and made again is watched again, and one that
// is missing at the start, however deep, is watched once it is made. Each
// step waits for the build it causes, so that the next is seen only by a
// watch made since.
TEST(BuildWatch, FoldersRemovedAndMadeAgainOrMadeLaterAreWatched) {
    const test::TempDir dir;
    const test::TempDir capture;
    fs::create_directory(dir.File("gfx"));
    PlaceImage(dir, "gfx/ship.png", 10);
    // Every build fails for missing.png: its failures count the builds.
    std::ofstream(dir.File("sprites.list")) << "gfx/ship.png later/deep/ship.png missing.png --mode 64\n";
    WatchingBuild watch(dir, capture);
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(watch.WaitForLines(1)) << watch.Err();
    EXPECT_EQ(watch.Out(), "gfx/ship.png: converted\n");
    const auto builds = [&] { return Count(watch.Err(), "missing.png: "); };
    ASSERT_TRUE(watch.WaitFor([&] { return builds() == 1; })) << watch.Err();
    const auto changeAndWaitForBuild = [&](const std::function<void()>& change) {
        const std::size_t before = builds();
        change();
        return watch.WaitFor([&] { return builds() > before; });
    };
    const auto converted = [&](const std::string& image) { return Count(watch.Out(), image + ": converted\n"); };

    ASSERT_TRUE(changeAndWaitForBuild([&] { fs::remove_all(dir.File("gfx")); })) << watch.Err();
    ASSERT_TRUE(changeAndWaitForBuild([&] { fs::create_directory(dir.File("gfx")); })) << watch.Err();
    PlaceImage(dir, "gfx/ship.png", 20);
    ASSERT_TRUE(watch.WaitFor([&] { return converted("gfx/ship.png") == 2; })) << watch.Out() << watch.Err();

    // Missing from the start, and removed after, made a folder at a time.
    for (const std::size_t times : {1u, 2u}) {
        ASSERT_TRUE(changeAndWaitForBuild([&] { fs::create_directory(dir.File("later")); })) << watch.Err();
        ASSERT_TRUE(changeAndWaitForBuild([&] { fs::create_directory(dir.File("later/deep")); })) << watch.Err();
        PlaceImage(dir, "later/deep/ship.png", 30);
        ASSERT_TRUE(watch.WaitFor([&] { return converted("later/deep/ship.png") == times; }))
            << watch.Out() << watch.Err();
        ASSERT_TRUE(changeAndWaitForBuild([&] { fs::remove_all(dir.File("later")); })) << watch.Err();
    }
}

// inotify_add_watch as the system gives it, refusing the folders named with
// ENOSPC as at its limit of watches, and noting every folder asked for.
class LimitedWatches {
public:
    std::set<std::string> Refused;
    std::vector<std::string> Asked;

    cli::AddWatch Function() {
        return [this](int inotify, const char* path, uint32_t events) {
            Asked.emplace_back(path);
            if (Refused.contains(fs::path(path).filename().string())) {
                errno = ENOSPC;
                return -1;
            }
            return ::inotify_add_watch(inotify, path, events);
        };
    }
};

TEST(FolderWatch, AtTheLimitOfWatchesTellsHowManyFoldersAreLeftOutAndWatchesTheOthers) {
    const test::TempDir dir;
    for (const char* name : {"a", "b", "c", "d"}) fs::create_directory(dir.Path() / name);
    LimitedWatches limit;
    limit.Refused = {"b", "c"};
    cli::FolderWatch watch(limit.Function());
    const std::vector<cli::WatchedFolder> folders = {
        {dir.File("a"), {"*.png"}}, {dir.File("b"), {"*.png"}}, {dir.File("c"), {"*.png"}}, {dir.File("d"), {"*.png"}}};
    EXPECT_EQ(watch.Watch(folders), 2u);
    EXPECT_EQ(limit.Asked, (std::vector<std::string>{dir.File("a"), dir.File("b"), dir.File("c"), dir.File("d")}));
    EXPECT_EQ(cli::WatchLimitText(2),
              "2 folders are not watched, as the system's limit of inotify watches is reached; sysctl "
              "fs.inotify.max_user_watches raises it");
    EXPECT_EQ(cli::WatchLimitText(1),
              "1 folder is not watched, as the system's limit of inotify watches is reached; sysctl "
              "fs.inotify.max_user_watches raises it");
    // The limit raised: the next Watch leaves none out.
    limit.Refused.clear();
    EXPECT_EQ(watch.Watch(folders), 0u);
}

// A missing folder is waited for by the nearest folder above it that is
// there; one that is not a folder is left out, and is no fault of the limit.
TEST(FolderWatch, AMissingFolderIsWatchedForFromTheNearestFolderAbove) {
    const test::TempDir dir;
    test::WriteFileBytes(dir.File("file"), {1});
    LimitedWatches limit;
    cli::FolderWatch watch(limit.Function());
    EXPECT_EQ(watch.Watch({{dir.File("later/deep/"), {"*.png"}}}), 0u);
    EXPECT_EQ(limit.Asked, (std::vector<std::string>{dir.File("later/deep/"), dir.File("later"), dir.Path().string()}));

    limit.Asked.clear();
    EXPECT_EQ(watch.Watch({{dir.File("file/x"), {"*.png"}}}), 0u);
    EXPECT_EQ(limit.Asked, (std::vector<std::string>{dir.File("file/x"), dir.File("file"), dir.Path().string()}));

    // At the limit on the way up, the folder counts as left out.
    limit.Asked.clear();
    limit.Refused = {"later"};
    EXPECT_EQ(watch.Watch({{dir.File("later/deep"), {"*.png"}}}), 1u);
    EXPECT_EQ(limit.Asked, (std::vector<std::string>{dir.File("later/deep"), dir.File("later")}));
}

}  // namespace
}  // namespace skarvo
