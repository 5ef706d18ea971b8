#include "tests/support/loop_mount.h"

#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/run_tool.h"

namespace skarvo::test {

LoopMount::LoopMount(const std::vector<std::string>& mkfs, int megabytes) : mounted_(dir_.Path() / "mounted") {
    if (::geteuid() != 0) {
        unavailable_ = "mounting a file system needs root";
        return;
    }
    const std::string image = dir_.File("file-system.img");
    WriteFileBytes(image, {});
    std::filesystem::resize_file(image, static_cast<std::uintmax_t>(megabytes) << 20);
    std::vector<std::string> make = mkfs;
    make.push_back("-q");
    make.push_back(image);
    const ToolResult made = RunTool(make, dir_.File("mkfs.log"));
    if (!made.Started || made.Status != 0) {
        unavailable_ = mkfs.front() + " failed: " + made.Messages;
        return;
    }
    std::filesystem::create_directory(mounted_);
    const ToolResult mount = RunTool({"mount", "-o", "loop", image, mounted_.string()}, dir_.File("mount.log"));
    if (!mount.Started || mount.Status != 0) {
        unavailable_ = "no loop device to mount on: " + mount.Messages;
        return;
    }
    isMounted_ = true;
}

LoopMount::~LoopMount() {
    // Lazily: a program a failed test left running there must not keep it mounted.
    if (isMounted_) ::umount2(mounted_.c_str(), MNT_DETACH);
}

}  // namespace skarvo::test
