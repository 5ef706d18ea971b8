#include "output/output_stream.h"

#include <system_error>

#include "output/buffer_writer.h"

namespace skarvo {
namespace {
// Small enough to stay in the cache between being formatted and being
// copied into the file.
constexpr std::size_t ChunkBytes = std::size_t{1} << 19;
// Chunks queued for the writing thread besides the one being formatted.
constexpr int SpareChunks = 2;
// Starting a thread costs about as much as writing a chunk; a text that
// ends soon after the first does not win it back.
constexpr int ChunksBeforeWriter = 1;
}  // namespace

OutputStream::OutputStream(ByteSink& sink, ConversionThreads threads)
    : sink_(sink),
      ownBuffer_(std::make_unique_for_overwrite<uint8_t[]>(ChunkBytes)),
      buffer_(ownBuffer_.get()),
      capacity_(ChunkBytes),
      chunksBeforeWriter_(threads == ConversionThreads::Two ? ChunksBeforeWriter : -1) {}

OutputStream::~OutputStream() = default;

// Called with a full buffer only, so that a text that fits into one never
// starts the thread.
void OutputStream::HandOver() {
    if (used_ == 0) return;
    if (chunksBeforeWriter_ > 0) {
        --chunksBeforeWriter_;
    } else if (chunksBeforeWriter_ == 0) {
        chunksBeforeWriter_ = -1;
        try {
            writer_ = std::make_unique<BufferWriter>(sink_, ChunkBytes, SpareChunks);
        } catch (const std::system_error&) {
            // No thread to be had: this thread writes.
        }
    }
    if (writer_) {
        buffer_ = writer_->Exchange(buffer_, used_);
    } else {
        sink_.WriteAll(buffer_, used_);
    }
    used_ = 0;
}

void OutputStream::Flush() {
    if (writer_) {
        HandOver();
        writer_->Drain();
    } else if (used_ > 0) {
        sink_.WriteAll(buffer_, used_);
        used_ = 0;
    }
}

void OutputStream::WriteSlow(const uint8_t* data, std::size_t size) {
    if (size >= capacity_) {
        Flush();
        sink_.WriteAll(data, size);
        return;
    }
    HandOver();
    std::memcpy(buffer_, data, size);
    used_ = size;
}

void WriteText(OutputStream& stream, std::string_view text) { stream.Write(text); }

}  // namespace skarvo
