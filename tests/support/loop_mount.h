#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace skarvo::test {

// A small file system of its own, made in an image file and mounted through
// a loop device for the life of the object, for what only a real file system
// shows: coarse times, a crash. Needs root and loop devices; where the system
// has neither, Unavailable() says why and the test skips.
class LoopMount {
public:
    // mkfs is the command and its options, for example {"mkfs.ext2", "-I", "128"}.
    LoopMount(const std::vector<std::string>& mkfs, int megabytes = 8);
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::string& Unavailable() const { return unavailable_; }
    const std::filesystem::path& Path() const { return mounted_; }
    std::string File(const std::string& name) const { return (mounted_ / name).string(); }

private:
    TempDir dir_;
    std::filesystem::path mounted_;
    std::string unavailable_;
    bool isMounted_ = false;
};

}  // namespace skarvo::test
