// Sprites replaced just before a power loss: simulated on a small ext4 file
// system in a file, mounted through a loop device and shut down at once, its
// cache and the journal's last entries never written. Needs root; skipped
// where the system cannot mount such a file system.
#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/loop_mount.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ext4's request to stop writing at once; its headers are not installed.
constexpr unsigned long Ext4Shutdown = _IOR('X', 125, __u32);
constexpr __u32 WithoutJournalFlush = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH

// Everything written so far goes to the disk, as it would in time.
void WriteOut(const test::LoopMount& disk) {
    const int fd = ::open(disk.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::syncfs(fd), 0) << std::strerror(errno);
    ::close(fd);
}

// The journal takes in what has changed in the folder's names, as its
// commit interval would a few seconds later: data written only to the
// cache stays there.
void CommitJournal(const test::LoopMount& disk) {
    const int fd = ::open(disk.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::fsync(fd), 0) << std::strerror(errno);
    ::close(fd);
}

// Stops all writing, as a power loss would, and mounts the file system
// again, which replays what its journal holds. False when this kernel
// cannot stop an ext4 file system.
bool LosePowerAndMountAgain(test::LoopMount& disk) {
    const int fd = ::open(disk.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << disk.Folder() << ": " << std::strerror(errno);
        return false;
    }
    __u32 flags = WithoutJournalFlush;
    const int stopped = ::ioctl(fd, Ext4Shutdown, &flags);
    const int error = errno;
    ::close(fd);
    if (stopped != 0) {
        if (error != ENOTTY && error != EINVAL && error != EOPNOTSUPP) ADD_FAILURE() << std::strerror(error);
        return false;
    }
    return disk.MountAgain();
}

struct PowerLoss {
    const char* Name;
    // noauto_da_alloc: ext4 no longer writes out a file renamed over
    // another by itself, so only the program's own flush keeps its bytes.
    const char* MountOptions;
    // Whether the journal took in the renames before the power went, as it
    // does within seconds, or the power went as the build returned.
    bool JournalCommitted;
};

void PrintTo(const PowerLoss& loss, std::ostream* out) { *out << loss.Name; }

const PowerLoss PowerLosses[] = {
    {"SecondsAfterABuild", "", true},
    {"SecondsAfterABuildWithoutRenameFlush", "noauto_da_alloc", true},
    {"AsABuildReturns", "", false},
    {"AsABuildReturnsWithoutRenameFlush", "noauto_da_alloc", false},
};

const std::vector<std::string> Images = {"ship.png", "rock.png", "star.png", "moon.png"};
// ship-link.spr, a second name of ship.spr, is written in place.
const std::vector<std::string> Outputs = {"ship.spr", "rock.spr",      "star.spr",
                                          "moon.spr", "ship-link.spr", ".sprites.list.state"};

class PowerLossAfterBuild : public ::testing::TestWithParam<PowerLoss> {};

// Every sprite and the state file hold their old bytes or their new ones,
// never nothing; once the build has returned, the new ones.
TEST_P(PowerLossAfterBuild, LeavesOldOrNewFilesNeverEmptyOnes) {
    test::LoopMount disk({"mkfs.ext4"}, GetParam().MountOptions);
    if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
    const auto build = [&](int32_t side, uint8_t red) {
        for (const std::string& image : Images) {
            test::WriteRgbaPng(disk.File(image), test::FilledImage(side, side / 2, {red, 40, 90, 255}));
        }
        const test::ProgramResult built = test::RunSkarvoSprite({"build"}, disk.Folder());
        EXPECT_EQ(built.Status, 0) << built.Err;
    };
    const auto outputs = [&] {
        std::vector<Bytes> bytes;
        for (const std::string& output : Outputs) bytes.push_back(test::ReadFileBytes(disk.File(output)));
        return bytes;
    };
    test::WriteFileBytes(disk.File("sprites.list"), {'*', '.', 'p', 'n', 'g', '\n'});
    build(16, 200);
    fs::create_hard_link(disk.File("ship.spr"), disk.File("ship-link.spr"));
    WriteOut(disk);
    const std::vector<Bytes> before = outputs();
    build(24, 30);
    const std::vector<Bytes> after = outputs();
    if (GetParam().JournalCommitted) CommitJournal(disk);
    if (!LosePowerAndMountAgain(disk)) GTEST_SKIP() << "this kernel cannot stop an ext4 file system at once";

    for (std::size_t i = 0; i < Outputs.size(); ++i) {
        SCOPED_TRACE(Outputs[i]);
        ASSERT_FALSE(before[i].empty());
        ASSERT_NE(before[i], after[i]);
        const Bytes kept = test::ReadFileBytes(disk.File(Outputs[i]));
        if (GetParam().JournalCommitted) {
            EXPECT_TRUE(kept == before[i] || kept == after[i]) << kept.size() << " bytes, neither old nor new";
        } else {
            EXPECT_EQ(kept, after[i]) << kept.size() << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ext4, PowerLossAfterBuild, ::testing::ValuesIn(PowerLosses),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace skarvo
