#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/byte_buffer.h"

namespace skarvo {

// A file's whole content in memory. A decoder reads it once, front to back,
// and may give back what it has read past while it decodes the rest, so that
// the file and the sprite being built from it are not held at once.
class FileBytes {
public:
    FileBytes() = default;
    // Throws std::bad_alloc.
    explicit FileBytes(std::size_t size) : bytes_(size), size_(size) {}
    static FileBytes CopyOf(std::span<const uint8_t> bytes);

    std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
    // Only shortens: for a file that shrank while it was read.
    void Shrink(std::size_t size) { size_ = size < size_ ? size : size_; }

    // The bytes before `offset` are not read again; see ByteBuffer.
    void ReleaseBefore(std::size_t offset) noexcept { bytes_.ReleaseBefore(offset < size_ ? offset : size_); }

private:
    ByteBuffer bytes_;
    std::size_t size_ = 0;
};

// The whole content of a regular file. Opening never waits (a named pipe
// would wait for a writer), and anything but a regular file is refused, since
// a pipe or a device may never end. Throws Error with the path and the
// system's reason.
FileBytes ReadWholeFile(const std::string& path);

// The same, but the first headBytes bytes (fewer in a shorter file) go to
// checkHead first, which throws to refuse the file before the rest is read:
// a wrong file costs its head, not its length.
FileBytes ReadWholeFile(const std::string& path, std::size_t headBytes,
                        const std::function<void(std::span<const uint8_t> head)>& checkHead);

}  // namespace skarvo
