#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "base/limits.h"
#include "conversion/sprite.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

namespace skarvo {

// Builds a sprite's pattern and mask from an image as its rows are decoded.
// With a second thread, the blocks are built band by band beside the
// decoder, from the rows final so far; without one, Finish builds them all.
// The only code that knows a second thread exists. The image must stay
// where it is until Finish has returned or the builder has gone.
class BlockBuilder final : public DecodeProgress {
public:
    BlockBuilder(const SpriteLayout& layout, RgbaImage& image, bool secondThread, const Limits& limits);
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    // A decoding that failed leaves the builder unfinished: the second
    // thread stops where it is.
    ~BlockBuilder();

    void RowsDone(int32_t rows) noexcept override;
    // Once every row is final: the built blocks.
    Sprite Finish();
    bool SecondThreadRan() const { return secondThread_; }

private:
    void BuildBands(const std::stop_token& stop);
    // The number of final rows once it exceeds built; no more than built when stopped.
    int32_t WaitForRows(int32_t built, const std::stop_token& stop);
    void StartBuilder() noexcept;
    void Report(int32_t rows) noexcept;
    // Puts the image's memory in place, when asked to, ahead of the decoder.
    void PutImageInPlace(const std::stop_token& stop) noexcept;

    const SpriteLayout layout_;
    const RgbaImageView image_;
    // Set only when the second thread puts it in place.
    std::span<uint8_t> imageMemory_;
    // The decoding thread's.
    bool mayStart_ = false;
    bool secondThread_ = false;
    int32_t bandRows_ = 1;
    int32_t reportedRows_ = 0;
    std::mutex mutex_;
    std::condition_variable_any rowsReady_;
    int32_t finalRows_ = 0;  // guarded by mutex_
    // The building thread's until it has been joined.
    Sprite sprite_;
    std::exception_ptr failure_;
    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread builder_;
};

}  // namespace skarvo
