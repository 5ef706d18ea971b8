#include "output/output_stream.h"

namespace skarvo {
namespace {
// Small enough to stay in the cache between being formatted and being
// copied into the file.
constexpr std::size_t ChunkBytes = std::size_t{1} << 19;
}  // namespace

OutputStream::OutputStream(ByteSink& sink)
    : sink_(sink), buffer_(std::make_unique_for_overwrite<uint8_t[]>(ChunkBytes)), capacity_(ChunkBytes) {}

void OutputStream::Flush() {
    if (used_ == 0) return;
    sink_.WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void OutputStream::WriteSlow(const uint8_t* data, std::size_t size) {
    Flush();
    if (size >= capacity_) {
        sink_.WriteAll(data, size);
        return;
    }
    std::memcpy(buffer_.get(), data, size);
    used_ = size;
}

void WriteText(OutputStream& stream, std::string_view text) { stream.Write(text); }

}  // namespace skarvo
