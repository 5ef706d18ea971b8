#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/byte_buffer.h"

namespace skarvo {

// The pixels of an RgbaImage without owning them; stays valid while the image
// lives, also when the image is moved.
struct RgbaImageView {
    const uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;

    std::size_t RowBytes() const { return static_cast<std::size_t>(Width) * 4; }
    const uint8_t* Row(int32_t y) const { return Pixels + RowBytes() * static_cast<std::size_t>(y); }
};

// A decoded image: rows top to bottom, each pixel four bytes red, green, blue,
// alpha. Decoders write their rows straight into it; nothing changes it after.
class RgbaImage {
public:
    RgbaImage() = default;
    // Every decoder writes every row; a large image's memory is in place
    // before the first, as page faults row by row would cost the decoding
    // thread about as much as decoding a JPEG. An image
    // whose pixels alone exceed the memory available is refused here, before
    // anything is allocated: "PATH: an image of ... pixels needs ...".
    RgbaImage(int32_t width, int32_t height, std::string_view path = "image");
    // The same with at least memoryBytes behind Data(), for a decoder that
    // first uses the image's memory for its own intermediate data.
    RgbaImage(int32_t width, int32_t height, std::string_view path, std::size_t memoryBytes);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 4; }
    std::size_t ByteCount() const { return RowBytes() * static_cast<std::size_t>(height_); }

    uint8_t* Row(int32_t y) { return pixels_.data() + RowBytes() * static_cast<std::size_t>(y); }
    const uint8_t* Row(int32_t y) const { return pixels_.data() + RowBytes() * static_cast<std::size_t>(y); }
    uint8_t* Data() { return pixels_.data(); }
    std::size_t MemoryBytes() const { return memoryBytes_; }
    const uint8_t* Data() const { return pixels_.data(); }
    RgbaImageView View() const { return {pixels_.data(), width_, height_}; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t memoryBytes_ = 0;
    ByteBuffer pixels_;
};

}  // namespace skarvo
