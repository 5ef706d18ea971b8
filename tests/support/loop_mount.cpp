/*
 * Makes a file system inside an ordinary file and keeps it mounted for as long as the object
 * lives. The constructor goes through root check, mount folder, image file, mkfs and mount, and
 * stops at the first step that fails with the reason in unavailable_. Mount and Unmount share
 * mounted_, which tells whether there is something to undo.
 */
#include "tests/support/loop_mount.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tests/support/run_tool.h"

namespace skarvo::test {
namespace {

// The tool's path, also where root's folders are missing from PATH.
std::string SystemTool(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    // The bare name leaves the search to whoever runs the tool.
    return name;
}

}  // namespace

// The paths are built from dir_, which works because dir_ is declared before them and so is
// constructed first. An early return leaves mounted_ false, and the destructor then unmounts
// nothing.
LoopMount::LoopMount(const std::vector<std::string>& mkfs, std::string mountOptions, int megabytes)
    : image_(dir_.File("disk.img")),
      mountPoint_(dir_.File("disk")),
      messages_(dir_.File("tool.log")),
      options_(std::move(mountOptions)) {
    if (::geteuid() != 0) {
        unavailable_ = "mounting a file system needs root";
        return;
    }
    std::filesystem::create_directory(mountPoint_);
    {
        const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // Widening to off_t before the shift keeps large sizes from overflowing an int; 64 becomes
        // 67108864 bytes.
        const bool sized = fd >= 0 && ::ftruncate(fd, off_t{megabytes} << 20) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            unavailable_ = "cannot make the file system's file: " + std::string(std::strerror(errno));
            return;
        }
    }
    std::vector<std::string> make = mkfs;
    make.front() = SystemTool(make.front());
    // -F is needed because mkfs is given a regular file instead of a block device.
    make.insert(make.end(), {"-q", "-F", image_});
    const ToolResult made = RunTool(make, messages_);
    if (!made.Started || made.Status != 0) {
        unavailable_ = mkfs.front() + " (e2fsprogs) cannot make a file system here: " + made.Messages;
        return;
    }
    if (!Mount()) unavailable_ = "cannot mount a file through a loop device here: " + mountMessages_;
}

bool LoopMount::MountAgain() {
    Unmount();
    if (Mount()) return true;
    ADD_FAILURE() << "cannot mount the file system again: " << mountMessages_;
    return false;
}

bool LoopMount::Mount() {
    const std::string options = options_.empty() ? "loop" : "loop," + options_;
    const ToolResult mounted = RunTool({SystemTool("mount"), "-o", options, image_, mountPoint_}, messages_);
    mounted_ = mounted.Started && mounted.Status == 0;
    mountMessages_ = mounted.Messages;
    return mounted_;
}

// Does nothing unless mounted, so the destructor can call it even after a MountAgain that failed.
void LoopMount::Unmount() {
    if (!mounted_) return;
    // Lazily only when it is still in use, which a failed test may leave it.
    if (RunTool({SystemTool("umount"), mountPoint_}, messages_).Status != 0) {
        RunTool({SystemTool("umount"), "-l", mountPoint_}, messages_);
    }
    mounted_ = false;
}

}  // namespace skarvo::test
