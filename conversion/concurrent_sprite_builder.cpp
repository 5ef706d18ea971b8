#include "conversion/concurrent_sprite_builder.h"

#include <algorithm>
#include <stdexcept>

#include "conversion/pattern_and_mask.h"
#include "conversion/sprite_layout.h"

namespace skarvo {
namespace {

// Starting the threads and handing rows over costs about a quarter of a
// millisecond; here that is as much as a second thread saves on 512 x 512
// pixels. Below that, one thread is faster.
constexpr int64_t MinPixelsForTwoThreads = 512 * 512;
// Rows are handed over in bands of about this many decoded bytes: few
// enough hand-overs to cost nothing, and a band still in the cache.
constexpr std::size_t BandBytes = 128 * 1024;

}  // namespace

void ConcurrentSpriteBuilder::Started(RgbaImage& image) noexcept {
    image_ = image.View();
    imageMemory_ = std::span<uint8_t>(image.Data(), image.ByteCount());
    bandRows_ = static_cast<int32_t>(std::max<std::size_t>(1, BandBytes / std::max<std::size_t>(1, image.RowBytes())));
    mayStart_ = int64_t{image.Width()} * image.Height() >= MinPixelsForTwoThreads;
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
        SetBlockLengths(layout);
        AllocateBlocks(sprite_);
        StartCompression();
        for (int32_t built = 0; built < image_.Height;) {
            const int32_t ready = WaitForRows(built, stop);
            if (ready <= built) return;
            BuildPatternAndMaskRows(image_, sprite_.Pattern, sprite_.Mask, layout, built, ready);
            built = ready;
            AdvanceCompression(built);
        }
        BuildPatternAndMaskRows(image_, sprite_.Pattern, sprite_.Mask, layout, image_.Height, layout.Height);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

// Compression keeps pace with building where it can collect its packets in
// the image's memory: in the rows that have been encoded, which nothing reads
// again. A mask that the shadow will change must wait until it is final.
void ConcurrentSpriteBuilder::StartCompression() {
    if (!settings_.RLECompression) return;
    const std::optional<ScratchParts> parts = ScratchForBoth(sprite_.Layout, imageMemory_);
    if (!parts) return;
    const SpriteLayout& layout = sprite_.Layout;
    maskScratchOffset_ = parts->Pattern.size();
    compression_.Pattern.emplace(sprite_.Pattern, layout.PatternLength, layout.BytesPerPixel, parts->Pattern);
    if (layout.MaskKind != MaskType::Solid && !settings_.ShadowEnabled) {
        compression_.Mask.emplace(sprite_.Mask, layout.MaskLength, MaskItemSize(layout), parts->Mask);
    }
}

void ConcurrentSpriteBuilder::AdvanceCompression(int32_t builtRows) {
    const std::size_t encodedImageBytes = image_.RowBytes() * static_cast<std::size_t>(builtRows);
    const SpriteLayout& layout = sprite_.Layout;
    if (compression_.Pattern) {
        compression_.Pattern->Advance(builtRows * layout.PatternRowLength, encodedImageBytes);
    }
    if (compression_.Mask && encodedImageBytes > maskScratchOffset_) {
        compression_.Mask->Advance(builtRows * MaskRowBytes(layout), encodedImageBytes - maskScratchOffset_);
    }
}

Sprite ConcurrentSpriteBuilder::Finish(RgbaImage image) {
    if (!builder_.joinable()) return BuildSprite(std::move(image), settings_);
    if (image.Data() != image_.Pixels) {
        Abandoned();  // before either image's memory goes
        throw std::logic_error("a decoder reported another image than it returned");
    }
    Report(image.Height());
    builder_.join();
    if (failure_) std::rethrow_exception(failure_);
    FinishBlocks(sprite_, std::move(image), settings_, true, std::move(compression_));
    return std::move(sprite_);
}

}  // namespace skarvo
