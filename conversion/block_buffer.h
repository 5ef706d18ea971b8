#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace skarvo {

// Gives a buffer's memory back the way it was taken.
struct BlockRelease {
    std::size_t Mapped = 0;  // length of an own mapping; 0 for memory from calloc
    void operator()(uint8_t* bytes) const noexcept;
};

// A zero-filled byte buffer of fixed size for a sprite block. A large one is
// mapped with all its pages in place at once: taking them one page fault at a
// time, as the blocks are first written, costs several times as much.
// Container-style names, so that it passes wherever a span of bytes is taken.
class BlockBuffer {
public:
    BlockBuffer() = default;
    // Throws std::bad_alloc.
    explicit BlockBuffer(std::size_t size);

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size_; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }
    uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::unique_ptr<uint8_t[], BlockRelease> bytes_;
    std::size_t size_ = 0;
};

}  // namespace skarvo
