#include "conversion/decode_and_build.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "base/error.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/sprite_layout.h"
#include "image/decode_progress.h"
#include "image/load_rgba_image.h"

namespace skarvo {
namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzzer's images are small: they take the second thread, in bands of a
// few rows, and it starts before the first row, so that it is held to the
// one-thread bytes.
constexpr int64_t MinPixelsForTwoThreads = 16;
constexpr std::size_t BandBytes = 64;
constexpr std::size_t MinBytesToPlaceAhead = 0;
#else
// Starting the thread and handing rows over costs about a quarter of a
// millisecond; here that is as much as a second thread saves on 512 x 512
// pixels. Below that, one thread is faster.
constexpr int64_t MinPixelsForTwoThreads = 512 * 512;
// Rows are handed over in bands of about this many decoded bytes: few
// enough hand-overs to cost nothing, and a band still in the cache.
constexpr std::size_t BandBytes = 128 * 1024;
// From this size on, an image's memory is put in place by the second thread
// while the decoder starts; below it, that takes too little to hand over.
constexpr std::size_t MinBytesToPlaceAhead = std::size_t{8} << 20;
#endif
// A step of putting memory in place holds the process's memory map, which
// other threads then wait for to map or unmap their own buffers.
constexpr std::size_t PlaceStepBytes = std::size_t{2} << 20;

// Plans the sprite as soon as the decoder knows the image's size and, on two
// threads, builds it band by band on a thread of its own while the image is
// being decoded.
class BlockBuilder final : public DecodeProgress {
public:
    BlockBuilder(const ConversionSettings& settings, ConversionThreads threads, MemoryBudget& memory)
        : settings_(settings), threads_(threads), memory_(memory) {}
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    ~BlockBuilder() { Abandoned(); }

    void Started(RgbaImage& image) override;
    void RowsDone(int32_t rows) noexcept override;
    void Abandoned() noexcept override;

    bool SecondThreadRan() const { return secondThread_; }
    MemoryBudget::Reservation TakeMemory() { return std::move(reservation_); }
    // The decoded image, once decoding has returned it: the finished blocks.
    Sprite Finish(const RgbaImage& image);

private:
    void BuildBands(const std::stop_token& stop);
    // The number of final rows once it exceeds built; no more than built when stopped.
    int32_t WaitForRows(int32_t built, const std::stop_token& stop);
    void StartBuilder() noexcept;
    void Report(int32_t rows) noexcept;
    // Waits until the second thread has ended; asked to stop, it ends early.
    void AwaitHelper(bool stop) noexcept;
    // Puts the image's memory in place, when asked to, ahead of the decoder.
    void PutImageInPlace(const std::stop_token& stop) noexcept;

    const ConversionSettings& settings_;
    const ConversionThreads threads_;
    MemoryBudget& memory_;
    MemoryBudget::Reservation reservation_;
    RgbaImageView image_;
    // Set only when the second thread puts it in place.
    std::span<uint8_t> imageMemory_;
    SpriteLayout layout_;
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

void BlockBuilder::Started(RgbaImage& image) {
    layout_ = PlanSpriteLayout(image.Width(), image.Height(), settings_);
    const uint64_t bytes = BytesToConvert(image.Width(), image.Height(), SizesOf(layout_));
    if (!memory_.Reserve(bytes, reservation_)) {
        constexpr uint64_t bytesPerMib = uint64_t{1} << 20;
        throw Error("an image of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                    " pixels needs " + std::to_string(bytes / bytesPerMib) + " MiB to convert, more than the " +
                    std::to_string(memory_.Total() / bytesPerMib) + " MiB of memory available");
    }
    image_ = image.View();
    bandRows_ = static_cast<int32_t>(std::max<std::size_t>(1, BandBytes / std::max<std::size_t>(1, image.RowBytes())));
    mayStart_ = threads_ == ConversionThreads::Two && int64_t{image.Width()} * image.Height() >= MinPixelsForTwoThreads;
    // The decoder's first writes would wait for fresh memory, at up to a
    // millisecond per MiB on a virtual machine, while the second thread
    // would wait for rows: the second thread starts now and puts the memory in place first.
    if (mayStart_ && image.MemoryBytes() >= MinBytesToPlaceAhead) {
        imageMemory_ = {image.Data(), image.MemoryBytes()};
        StartBuilder();
    }
}

// The thread starts with the first rows, or earlier to put a large image's
// memory in place; either way it allocates the blocks only once the first
// rows are final: a decoder whose rows are all final only at its end (an
// interlaced PNG, a BMP stored bottom-up) leaves nothing to overlap, and
// would only hold its file and the blocks at once.
void BlockBuilder::StartBuilder() noexcept {
    mayStart_ = false;
    try {
        builder_ = std::jthread([this](std::stop_token stop) { BuildBands(stop); });
        secondThread_ = true;
    } catch (const std::exception&) {
        // No thread to be had: Finish builds the blocks alone.
    }
}

void BlockBuilder::RowsDone(int32_t rows) noexcept {
    if (!builder_.joinable()) {
        if (!mayStart_ || rows >= image_.Height) return;
        StartBuilder();
        if (!builder_.joinable()) return;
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

void BlockBuilder::AwaitHelper(bool stop) noexcept {
    if (!builder_.joinable()) return;
    if (stop) builder_.request_stop();
    builder_.join();
}

void BlockBuilder::Abandoned() noexcept { AwaitHelper(true); }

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

void BlockBuilder::BuildBands(const std::stop_token& stop) {
    try {
        PutImageInPlace(stop);
        if (WaitForRows(0, stop) <= 0) return;
        sprite_ = AllocateSprite(layout_);
        for (int32_t built = 0; built < image_.Height;) {
            const int32_t ready = WaitForRows(built, stop);
            if (ready <= built) return;
            BuildPatternAndMask(image_, sprite_.Pattern, sprite_.Mask, sprite_.Layout, built, ready);
            built = ready;
        }
        BuildPatternAndMask(image_, sprite_.Pattern, sprite_.Mask, sprite_.Layout, image_.Height,
                            sprite_.Layout.Height);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

Sprite BlockBuilder::Finish(const RgbaImage& image) {
    if (!builder_.joinable()) {
        Sprite sprite = AllocateSprite(layout_);
        BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
        return sprite;
    }
    if (image.Data() != image_.Pixels) {
        Abandoned();  // before either image's memory goes
        throw std::logic_error("a decoder reported another image than it returned");
    }
    Report(image.Height());
    AwaitHelper(false);
    if (failure_) std::rethrow_exception(failure_);
    return std::move(sprite_);
}

}  // namespace

BuiltBlocks DecodeAndBuild(const std::string& inputPath, const ConversionSettings& settings, ConversionThreads threads,
                           MemoryBudget& memory) {
    BlockBuilder builder(settings, threads, memory);
    BuiltBlocks built;
    built.SpentImage = LoadRgbaImage(inputPath, builder);
    built.Blocks = builder.Finish(built.SpentImage);
    built.SecondThreadRan = builder.SecondThreadRan();
    built.Memory = builder.TakeMemory();
    return built;
}

}  // namespace skarvo
