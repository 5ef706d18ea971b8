#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace skarvo {

// Gives a buffer's memory back the way it was taken.
struct ByteBufferRelease {
    std::size_t Mapped = 0;  // length of an own mapping; 0 for memory from calloc
    void operator()(uint8_t* bytes) const noexcept;
};

// A zero-filled byte buffer of fixed size: a sprite block, a file's content.
// A large one is mapped on its own, in huge pages where the system allows,
// each put in place by the first write to it; elsewhere all its pages are
// put in place at once, as a page fault per 4 KiB page, taken as the buffer
// is first written, costs several times as much (on a virtual machine, more
// than decoding a JPEG). Container-style names, so that it passes wherever a
// span of bytes is taken.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // Throws std::bad_alloc.
    explicit ByteBuffer(std::size_t size);

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size_; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }
    uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

    // The bytes before `offset` are not read again. The memory of a large
    // buffer's whole pages before it may go back, after which they read as zero.
    void ReleaseBefore(std::size_t offset) noexcept;

private:
    std::unique_ptr<uint8_t[], ByteBufferRelease> bytes_;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};

// Puts the memory pages under bytes in place for writing without changing
// what they hold, so that a thread that writes them later does not wait for
// them; other threads may read and write them meanwhile. Returns false where
// the system cannot (Linux before 5.14); the first write puts them in place then.
bool PutPagesInPlace(std::span<uint8_t> bytes) noexcept;

}  // namespace skarvo
