#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

// skarvo-sprite started without waiting for it, with the three signals at
// their default action whatever the test runner ignores; killed and reaped
// if the test leaves early.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& args) {
        std::vector<std::string> elements{SKARVO_SPRITE_PROGRAM};
        elements.insert(elements.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& element : elements) argv.push_back(element.data());
        argv.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int failure = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failure != 0) pid_ = -1;
    }
    ~RunningProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The wait status once it has ended, or nothing yet.
    std::optional<int> Ended() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        pid_ = -1;
        return status;
    }
    int WaitForEnd() {
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        return status;
    }

private:
    pid_t pid_ = -1;
};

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

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCommand, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace skarvo
