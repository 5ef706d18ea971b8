#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace skarvo {

// Gives a file's memory back the way it was taken.
struct FileBytesRelease {
    std::size_t Mapped = 0;  // length of an own mapping; 0 for memory from malloc
    void operator()(uint8_t* bytes) const noexcept;
};

// A file's whole content in memory. A decoder reads it once, front to back,
// and may give back what it has read past while it decodes the rest, so that
// the file and the sprite being built from it are not held at once.
class FileBytes {
public:
    FileBytes() = default;
    // Throws std::bad_alloc.
    explicit FileBytes(std::size_t size);
    static FileBytes CopyOf(std::span<const uint8_t> bytes);

    std::span<const uint8_t> Bytes() const { return {bytes_.get(), size_}; }
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
    // Only shortens: for a file that shrank while it was read.
    void Shrink(std::size_t size) { size_ = size < size_ ? size : size_; }

    // The bytes before `offset` are not read again. Their memory may be given
    // back, after which they read as zero.
    void ReleaseBefore(std::size_t offset) noexcept;

private:
    std::unique_ptr<uint8_t[], FileBytesRelease> bytes_;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};

// The whole content of a file. Throws ImageError "PATH: reason" with the
// system's reason when the file cannot be opened or read.
FileBytes ReadWholeFile(const std::string& path);

}  // namespace skarvo
