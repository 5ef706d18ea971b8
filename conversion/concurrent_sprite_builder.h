#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "conversion/conversion_settings.h"
#include "conversion/sprite_builder.h"
#include "image/decode_progress.h"

namespace skarvo {

// Builds a sprite on a second thread while its image is decoded on the
// caller's. The blocks' memory is set up while the first rows are decoded,
// and each band of rows is encoded as soon as the decoder reports it final,
// while the band is still in the processor's cache, and compressed as far as
// it can be; after decoding, what is left of the two blocks is compressed at
// the same time. The bytes are those of BuildSprite.
// A small image, and one whose rows are final only when all are, is left to
// BuildSprite: a thread would cost more than it saves.
class ConcurrentSpriteBuilder final : public DecodeProgress {
public:
    explicit ConcurrentSpriteBuilder(const ConversionSettings& settings) : settings_(settings) {}
    ConcurrentSpriteBuilder(const ConcurrentSpriteBuilder&) = delete;
    ConcurrentSpriteBuilder& operator=(const ConcurrentSpriteBuilder&) = delete;
    ~ConcurrentSpriteBuilder() = default;

    void Started(RgbaImage& image) noexcept override;
    void RowsDone(int32_t rows) noexcept override;
    void Abandoned() noexcept override;

    // The decoded image, once decoding has returned it: finishes the sprite.
    // Throws Error or std::bad_alloc.
    Sprite Finish(RgbaImage image);

private:
    void BuildBands(std::stop_token stop);
    // The number of final rows once it exceeds built; no more than built when stopped.
    int32_t WaitForRows(int32_t built, std::stop_token stop);
    void StartBuilder() noexcept;
    void StartCompression();
    void AdvanceCompression(int32_t builtRows);
    void Report(int32_t rows) noexcept;

    const ConversionSettings& settings_;
    RgbaImageView image_;
    std::span<uint8_t> imageMemory_;
    // The decoding thread's.
    bool mayStart_ = false;
    int32_t bandRows_ = 1;
    int32_t reportedRows_ = 0;
    std::mutex mutex_;
    std::condition_variable_any rowsReady_;
    int32_t finalRows_ = 0;  // guarded by mutex_
    // The building thread's until it has been joined.
    Sprite sprite_;
    StartedCompression compression_;
    std::size_t maskScratchOffset_ = 0;
    std::exception_ptr failure_;
    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread builder_;
};

}  // namespace skarvo
