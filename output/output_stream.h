#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace skarvo {

// Where a writer's bytes end up: a file, or memory in tests and benchmarks.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes exactly size bytes or throws; a short write never counts as success.
    virtual void WriteAll(const uint8_t* data, std::size_t size) = 0;
};

class MemorySink final : public ByteSink {
public:
    void WriteAll(const uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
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
        if (size > buffer_.size() - used_) {
            WriteSlow(data, size);
            return;
        }
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
    }
    void Write(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    void Put(char c) {
        if (used_ == buffer_.size()) Flush();
        buffer_[used_++] = static_cast<uint8_t>(c);
    }
    // Hands everything collected to the sink; the writers end with it.
    void Flush();

private:
    void WriteSlow(const uint8_t* data, std::size_t size);

    ByteSink& sink_;
    std::vector<uint8_t> buffer_;
    std::size_t used_ = 0;
};

// The low 16 bits of value, most significant byte first.
void WriteWordBE(OutputStream& stream, int64_t value);
// The low 32 bits of value, most significant byte first.
void WriteLongBE(OutputStream& stream, int64_t value);
// The text's UTF-8 bytes, nothing more.
void WriteText(OutputStream& stream, std::string_view text);

}  // namespace skarvo
