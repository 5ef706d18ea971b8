#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace skarvo::test {

// A small file system of its own, made in a file and mounted through a loop
// device while this lives, for what only a real file system shows: coarse
// times, a power loss. Needs root and loop devices; where the system has
// neither, Unavailable() says why, for the test to skip.
class LoopMount {
public:
    // mkfs is the command and its options, for example {"mkfs.ext2", "-I",
    // "128"}; mountOptions are added to "loop".
    explicit LoopMount(const std::vector<std::string>& mkfs, std::string mountOptions = {}, int megabytes = 64);
    ~LoopMount() { Unmount(); }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    // Why there is no file system to test on; empty when there is.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Folder() const { return mountPoint_; }
    std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

    // Mounts it again, as after a restart; false, with a test failure, when it cannot.
    bool MountAgain();

private:
    bool Mount();
    void Unmount();

    TempDir dir_;
    std::string image_;
    std::string mountPoint_;
    std::string messages_;
    std::string options_;
    std::string unavailable_;
    std::string mountMessages_;
    bool mounted_ = false;
};

}  // namespace skarvo::test
