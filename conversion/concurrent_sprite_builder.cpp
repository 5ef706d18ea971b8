#include "conversion/concurrent_sprite_builder.h"

#include <algorithm>
#include <stdexcept>

#include "conversion/pattern_and_mask.h"
#include "conversion/sprite_layout.h"

namespace skarvo {
namespace {

// Below this many pixels a conversion takes well under a millisecond, and
// starting and handing over to a thread gains nothing.
constexpr int64_t MinPixelsForTwoThreads = 0;
// Rows are handed over in bands of about this many decoded bytes: few
// enough hand-overs to cost nothing, and a band still in the cache.
constexpr std::size_t BandBytes = 128 * 1024;

}  // namespace

void ConcurrentSpriteBuilder::Started(RgbaImageView image) noexcept {
    image_ = image;
    bandRows_ = static_cast<int32_t>(std::max<std::size_t>(1, BandBytes / std::max<std::size_t>(1, image.RowBytes())));
    mayStart_ = int64_t{image.Width} * image.Height >= MinPixelsForTwoThreads;
}

// The thread starts with the first rows: a decoder whose rows are all final
// only at its end (an interlaced PNG, a BMP stored bottom-up) leaves nothing
// to overlap, and would only hold its file and the blocks at once.
void ConcurrentSpriteBuilder::StartBuilder() noexcept {
    mayStart_ = false;
    try {
        builder_ = std::jthread([this](std::stop_token stop) { BuildBands(stop); });
    } catch (const std::exception&) {
        // No thread to be had: Finish builds the sprite alone.
    }
}

void ConcurrentSpriteBuilder::RowsDone(int32_t rows) noexcept {
    if (!builder_.joinable()) {
        if (!mayStart_ || rows >= image_.Height) return;
        StartBuilder();
        if (!builder_.joinable()) return;
    }
    if (rows < image_.Height && rows - reportedRows_ < bandRows_) return;
    reportedRows_ = rows;
    Report(rows);
}

void ConcurrentSpriteBuilder::Report(int32_t rows) noexcept {
    {
        const std::lock_guard lock(mutex_);
        finalRows_ = rows;
    }
    rowsReady_.notify_one();
}

void ConcurrentSpriteBuilder::Abandoned() noexcept {
    if (!builder_.joinable()) return;
    builder_.request_stop();
    builder_.join();
}

int32_t ConcurrentSpriteBuilder::WaitForRows(int32_t built, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    rowsReady_.wait(lock, stop, [&] { return finalRows_ > built; });
    return finalRows_;
}

void ConcurrentSpriteBuilder::BuildBands(std::stop_token stop) {
    try {
        CheckBuildSettings(settings_);
        SpriteLayout& layout = sprite_.Layout;
        layout = PlanSpriteLayout(image_.Width, image_.Height, settings_);
        AllocateBlocks(sprite_);
        for (int32_t built = 0; built < image_.Height;) {
            const int32_t ready = WaitForRows(built, stop);
            if (ready <= built) return;
            BuildPatternAndMaskRows(image_, sprite_.Pattern, sprite_.Mask, layout, built, ready);
            built = ready;
        }
        BuildPatternAndMaskRows(image_, sprite_.Pattern, sprite_.Mask, layout, image_.Height, layout.Height);
        SetBlockLengths(layout);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

Sprite ConcurrentSpriteBuilder::Finish(RgbaImage image) {
    if (!builder_.joinable()) return BuildSprite(std::move(image), settings_);
    if (image.Data() != image_.Pixels) throw std::logic_error("a decoder reported another image than it returned");
    Report(image.Height());
    builder_.join();
    if (failure_) std::rethrow_exception(failure_);
    FinishBlocks(sprite_, std::move(image), settings_, true);
    return std::move(sprite_);
}

}  // namespace skarvo
