#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace skarvo {

// Where a writer's bytes end up: a file, or memory in tests and benchmarks.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes exactly size bytes or throws; a short write never counts as success.
    virtual void WriteAll(const uint8_t* data, std::size_t size) = 0;
};

// The writers' stream: collects small pieces in memory and hands them to the
// sink in large chunks, so a sprite of millions of items costs a few system
// calls. Large blocks go straight through.
class OutputStream {
public:
    explicit OutputStream(ByteSink& sink);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void Write(const uint8_t* data, std::size_t size) {
        if (size > capacity_ - used_) {
            WriteSlow(data, size);
            return;
        }
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    void Write(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    void Put(char c) {
        if (used_ == capacity_) Flush();
        buffer_[used_++] = static_cast<uint8_t>(c);
    }
    // Room for up to size bytes (at most 64 KiB) to be formatted straight
    // into the buffer; Advance then keeps the count actually written.
    uint8_t* Room(std::size_t size) {
        if (size > capacity_ - used_) Flush();
        return buffer_.get() + used_;
    }
    void Advance(std::size_t count) { used_ += count; }
    // Hands everything collected to the sink; the writers end with it.
    void Flush();

private:
    void WriteSlow(const uint8_t* data, std::size_t size);

    ByteSink& sink_;
    // Not zero-filled: a small sprite touches only the start of it.
    std::unique_ptr<uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

// The text's UTF-8 bytes, nothing more.
void WriteText(OutputStream& stream, std::string_view text);

}  // namespace skarvo
