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
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ext4's request to stop writing at once; its headers are not installed.
constexpr unsigned long Ext4Shutdown = _IOR('X', 125, __u32);
constexpr __u32 WithoutJournalFlush = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH

// The tool's path, also where root's folders are missing from PATH.
std::string SystemTool(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return name;
}

// An ext4 file system in a file in dir, mounted at dir/disk while this lives.
class ScratchDisk {
public:
    ScratchDisk(const test::TempDir& dir, std::string options)
        : image_(dir.File("disk.img")),
          mountPoint_(dir.File("disk")),
          messages_(dir.File("tool.log")),
          options_(std::move(options)) {
        fs::create_directory(mountPoint_);
        {
            const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const bool sized = fd >= 0 && ::ftruncate(fd, 64 << 20) == 0;
            if (fd >= 0) ::close(fd);
            if (!sized) {
                unavailable_ = "cannot make the file system's file: " + std::string(std::strerror(errno));
                return;
            }
        }
        const test::ToolResult made = test::RunTool({SystemTool("mkfs.ext4"), "-q", "-F", image_}, messages_);
        if (!made.Started || made.Status != 0) {
            unavailable_ = "mkfs.ext4 (e2fsprogs) cannot make a file system here: " + made.Messages;
            return;
        }
        if (!Mount()) unavailable_ = "cannot mount a file through a loop device here: " + mountMessages_;
    }
    ~ScratchDisk() { Unmount(); }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    // Why there is no file system to test on; empty when there is.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Folder() const { return mountPoint_; }
    std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

    // Everything written so far goes to the disk, as it would in time.
    void WriteOut() const {
        const int fd = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::syncfs(fd), 0) << std::strerror(errno);
        ::close(fd);
    }

    // The journal takes in what has changed in the folder's names, as its
    // commit interval would a few seconds later: data written only to the
    // cache stays there.
    void CommitJournal() const {
        const int fd = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::fsync(fd), 0) << std::strerror(errno);
        ::close(fd);
    }

    // Stops all writing, as a power loss would, and mounts the file system
    // again, which replays what its journal holds. False when this kernel
    // cannot stop an ext4 file system.
    bool LosePowerAndMountAgain() {
        const int fd = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ADD_FAILURE() << mountPoint_ << ": " << std::strerror(errno);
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
        Unmount();
        if (!Mount()) ADD_FAILURE() << "cannot mount the file system again: " << mountMessages_;
        return true;
    }

private:
    bool Mount() {
        const std::string options = options_.empty() ? "loop" : "loop," + options_;
        const test::ToolResult mounted =
            test::RunTool({SystemTool("mount"), "-t", "ext4", "-o", options, image_, mountPoint_}, messages_);
        mounted_ = mounted.Started && mounted.Status == 0;
        mountMessages_ = mounted.Messages;
        return mounted_;
    }

    void Unmount() {
        if (!mounted_) return;
        // Lazily only when it is still in use, which a failed test may leave it.
        if (test::RunTool({SystemTool("umount"), mountPoint_}, messages_).Status != 0) {
            test::RunTool({SystemTool("umount"), "-l", mountPoint_}, messages_);
        }
        mounted_ = false;
    }

    std::string image_;
    std::string mountPoint_;
    std::string messages_;
    std::string options_;
    std::string unavailable_;
    std::string mountMessages_;
    bool mounted_ = false;
};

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
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const test::TempDir dir;
    ScratchDisk disk(dir, GetParam().MountOptions);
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
    disk.WriteOut();
    const std::vector<Bytes> before = outputs();
    build(24, 30);
    const std::vector<Bytes> after = outputs();
    if (GetParam().JournalCommitted) disk.CommitJournal();
    if (!disk.LosePowerAndMountAgain()) GTEST_SKIP() << "this kernel cannot stop an ext4 file system at once";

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
