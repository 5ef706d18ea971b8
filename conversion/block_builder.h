#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>

#include "base/limits.h"
#include "conversion/dither.h"
#include "conversion/rle_compression.h"
#include "conversion/spare_threads.h"
#include "conversion/sprite.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

namespace skarvo {

// Which thread builds the blocks beside the decoder: none (Finish builds
// them), one of the builder's own, or one of the batch's spare threads that
// takes the work whenever it comes free.
enum class SecondThread { None, Own, Spare };

// Builds a sprite's pattern and mask from an image as its rows are decoded.
// With a second thread, the blocks are built band by band beside the
// decoder, from the rows final so far, and the pattern is compressed as far
// as each band decides, its packets collected in the image rows already
// built; without one, Finish builds them all.
// The only code that knows a second thread exists. The image must stay
// where it is until Finish has returned or the builder has gone; the spare
// threads, when asked to lend one, until the builder has gone.
class BlockBuilder final : public DecodeProgress {
public:
    BlockBuilder(const SpriteLayout& layout, RgbaImage& image, SecondThread helper, SpareThreads* spareThreads,
                 bool rleCompression, const Limits& limits);
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    // A decoding that failed leaves the builder unfinished: the second
    // thread stops where it is.
    ~BlockBuilder();

    void RowsDone(int32_t rows) noexcept override;
    // Once every row is final: the built blocks.
    Sprite Finish();
    bool SecondThreadRan() const { return secondThread_; }
    // Once finished: the pattern's compression as far as it got while
    // building, for CompressBlocks to finish.
    std::optional<RleStream> TakePatternCompression() { return std::move(patternCompression_); }

private:
    void BuildBands(const std::stop_token& stop);
    // The number of final rows once it exceeds built; no more than built when stopped.
    int32_t WaitForRows(int32_t built, const std::stop_token& stop);
    void StartBuilder() noexcept;
    void Report(int32_t rows) noexcept;
    // Whether a second thread builds: an offer that no spare thread has
    // taken is taken back, so that none will.
    bool Helped() noexcept;
    // Waits until the second thread has ended; asked to stop, it ends early.
    void AwaitHelper(bool stop) noexcept;
    // Puts the image's memory in place, when asked to, ahead of the decoder.
    void PutImageInPlace(const std::stop_token& stop) noexcept;

    const SpriteLayout layout_;
    const RgbaImageView image_;
    // Rows that have been built are not read again: the pattern's packets go
    // there. Empty without compression.
    const std::span<uint8_t> scratch_;
    // Set only when the second thread puts it in place.
    std::span<uint8_t> imageMemory_;
    SpareThreads* const spareThreads_;
    // The decoding thread's.
    SecondThread wanted_;
    bool mayStart_ = false;
    // Who builds now: an offer may still be waiting for a spare thread.
    enum class Helper { None, Offered, SpareThread, OwnThread };
    Helper helper_ = Helper::None;
    bool secondThread_ = false;
    // Whichever thread builds the blocks takes the image's rows through it in order.
    const std::unique_ptr<Dither> dither_;
    int32_t bandRows_ = 1;
    int32_t reportedRows_ = 0;
    std::mutex mutex_;
    std::condition_variable_any rowsReady_;
    int32_t finalRows_ = 0;  // guarded by mutex_
    // The building thread's until it has been joined.
    Sprite sprite_;
    std::optional<RleStream> patternCompression_;
    std::exception_ptr failure_;
    std::stop_source stopOffer_;
    SpareThreads::Offer offer_{[this] { BuildBands(stopOffer_.get_token()); }};
    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread builder_;
};

}  // namespace skarvo
