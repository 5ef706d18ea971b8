#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skarvo {

// Unmaps a file's mapping.
struct FileMappingRelease {
    std::size_t Length = 0;
    void operator()(uint8_t* bytes) const noexcept;
};

// A file's content as a decoder reads it: once, front to back, up to where
// its format says it ends. A mapped file costs only the pages that are
// read, so whatever follows the image costs nothing; the pages read past can
// go back while the rest is decoded.
class FileBytes {
public:
    FileBytes() = default;
    // Bytes the caller holds for as long as these exist: nothing goes back.
    explicit FileBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::span<const uint8_t> Bytes() const { return bytes_; }
    const uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

    // The bytes before `offset` are not read again: a mapping's whole pages
    // before it stop counting towards the process's memory.
    void ReleaseBefore(std::size_t offset) noexcept;

private:
    friend FileBytes MapFile(const std::string& path);

    // Reads a small text file whole, with the same checks as MapFile. Read, not
    // mapped: a text that an editor rewrites in place may shrink while read.
    std::string ReadTextFile(const std::string& path);

    std::unique_ptr<uint8_t, FileMappingRelease> mapping_;
    std::vector<uint8_t> read_;  // a small file, read whole
    std::span<const uint8_t> bytes_;
    std::size_t released_ = 0;
};

// Maps the content of a regular file for reading; a small one is read whole
// instead, which costs less than a mapping's page faults and unmapping. Opening never waits (a
// named pipe would wait for a writer), and anything but a regular file is
// refused, since a pipe or a device may never end. Throws Error with the
// path and the system's reason. Like every reader of a mapping, the process
// ends by SIGBUS should another program cut the file short while it is read.
FileBytes MapFile(const std::string& path);

// Reads a small text file whole, with the same checks as MapFile. Read, not
// mapped: a text that an editor rewrites in place may shrink while read.
std::string ReadTextFile(const std::string& path);

}  // namespace skarvo
