#include "conversion/block_builder.h"

#include <algorithm>

#include "base/byte_buffer.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/sprite_layout.h"

namespace skarvo {
namespace {

// A step of putting memory in place holds the process's memory map, which
// other threads then wait for to map or unmap their own buffers.
constexpr std::size_t PlaceStepBytes = std::size_t{2} << 20;

}  // namespace

BlockBuilder::BlockBuilder(const SpriteLayout& layout, RgbaImage& image, SecondThread helper,
                           SpareThreads* spareThreads, bool rleCompression, const Limits& limits)
    : layout_(layout),
      image_(image.View()),
      scratch_(rleCompression ? std::span<uint8_t>(image.Data(), image.ByteCount()) : std::span<uint8_t>()),
      spareThreads_(spareThreads),
      wanted_(helper == SecondThread::Spare && spareThreads == nullptr ? SecondThread::None : helper),
      mayStart_(wanted_ != SecondThread::None),
      dither_(MakeDitherFor(layout, image.Width())) {
    bandRows_ =
        static_cast<int32_t>(std::max<std::size_t>(1, limits.BandBytes / std::max<std::size_t>(1, image.RowBytes())));
    // The decoder's first writes would wait for fresh memory, at up to a
    // millisecond per MiB on a virtual machine, while a thread of its own
    // would wait for rows: it starts now and puts the memory in place first.
    if (wanted_ == SecondThread::Own && image.MemoryBytes() >= limits.MinBytesToPlaceAhead) {
        imageMemory_ = {image.Data(), image.MemoryBytes()};
        StartBuilder();
    }
}

BlockBuilder::~BlockBuilder() {
    if (Helped()) AwaitHelper(true);
}

// The thread starts with the first rows, or earlier to put a large image's
// memory in place; either way it allocates the blocks only once the first
// rows are final: a decoder whose rows are all final only at its end (an
// interlaced PNG, a BMP stored bottom-up) leaves nothing to overlap, and
// would only hold its file and the blocks at once.
void BlockBuilder::StartBuilder() noexcept {
    mayStart_ = false;
    if (wanted_ == SecondThread::Spare) {
        spareThreads_->Post(offer_);
        helper_ = Helper::Offered;
        return;
    }
    try {
        builder_ = std::jthread([this](std::stop_token stop) { BuildBands(stop); });
        helper_ = Helper::OwnThread;
        secondThread_ = true;
    } catch (const std::exception&) {
        // No thread to be had: Finish builds the blocks alone.
    }
}

void BlockBuilder::RowsDone(int32_t rows) noexcept {
    if (helper_ == Helper::None) {
        if (!mayStart_ || rows >= image_.Height) return;
        StartBuilder();
        if (helper_ == Helper::None) return;
    }
    if (rows < image_.Height && rows - reportedRows_ < bandRows_) return;
    reportedRows_ = rows;
    Report(rows);
}

void BlockBuilder::Report(int32_t rows) noexcept {
    {
        const std::lock_guard lock(mutex_);
        finalRows_ = rows;
    }
    rowsReady_.notify_one();
}

bool BlockBuilder::Helped() noexcept {
    if (helper_ == Helper::Offered) {
        helper_ = spareThreads_->Withdraw(offer_) ? Helper::None : Helper::SpareThread;
        secondThread_ = helper_ == Helper::SpareThread;
    }
    return helper_ != Helper::None;
}

void BlockBuilder::AwaitHelper(bool stop) noexcept {
    if (helper_ == Helper::SpareThread) {
        if (stop) stopOffer_.request_stop();
        spareThreads_->AwaitEnd(offer_);
    } else if (helper_ == Helper::OwnThread) {
        if (stop) builder_.request_stop();
        builder_.join();
    }
    helper_ = Helper::None;
}

void BlockBuilder::PutImageInPlace(const std::stop_token& stop) noexcept {
    for (std::size_t at = 0; at < imageMemory_.size() && !stop.stop_requested(); at += PlaceStepBytes) {
        if (!PutPagesInPlace(imageMemory_.subspan(at, std::min(PlaceStepBytes, imageMemory_.size() - at)))) return;
    }
}

int32_t BlockBuilder::WaitForRows(int32_t built, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    rowsReady_.wait(lock, stop, [&] { return finalRows_ > built; });
    return finalRows_;
}

// The mask is left whole: the shadow may still change it.
void BlockBuilder::BuildBands(const std::stop_token& stop) {
    try {
        PutImageInPlace(stop);
        if (WaitForRows(0, stop) <= 0) return;
        sprite_ = AllocateSprite(layout_);
        const SpriteSizes sizes = SizesOf(layout_);
        // Where CompressBlocks would collect the packets, and only there.
        if (!scratch_.empty() && std::ssize(scratch_) >= sizes.ScratchBytes) {
            patternCompression_.emplace(sprite_.Pattern, static_cast<int32_t>(sizes.PatternLength),
                                        layout_.BytesPerPixel, scratch_);
        }
        for (int32_t built = 0; built < image_.Height;) {
            const int32_t ready = WaitForRows(built, stop);
            if (ready <= built) return;
            BuildPatternAndMask(image_, sprite_.Pattern, sprite_.Mask, sprite_.Layout, built, ready, dither_.get());
            built = ready;
            if (patternCompression_) {
                patternCompression_->Advance(built * sizes.PatternRowLength,
                                             static_cast<int64_t>(built * image_.RowBytes()));
            }
        }
        BuildPatternAndMask(image_, sprite_.Pattern, sprite_.Mask, sprite_.Layout, image_.Height, sprite_.Layout.Height,
                            dither_.get());
    } catch (...) {
        failure_ = std::current_exception();
    }
}

Sprite BlockBuilder::Finish() {
    if (!Helped()) {
        Sprite sprite = AllocateSprite(layout_);
        BuildPatternAndMask(image_, sprite.Pattern, sprite.Mask, sprite.Layout, 0, layout_.Height, dither_.get());
        return sprite;
    }
    Report(image_.Height);
    AwaitHelper(false);
    if (failure_) std::rethrow_exception(failure_);
    return std::move(sprite_);
}

}  // namespace skarvo
