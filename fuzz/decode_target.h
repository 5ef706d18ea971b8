#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>

#include "image/decoders.h"

namespace skarvo::fuzz {

// Aborts, which the fuzzer reports, when a decoder breaks the reporting rules
// that a builder working alongside it relies on.
class CheckedProgress final : public DecodeProgress {
public:
    void Started(RgbaImage& image) noexcept override {
        if (started_) std::abort();
        started_ = true;
        pixels_ = image.Data();
        height_ = image.Height();
    }
    void RowsDone(int32_t rows) noexcept override {
        if (!started_ || abandoned_ || rows < rows_ || rows > height_) std::abort();
        rows_ = rows;
    }
    void Abandoned() noexcept override {
        if (!started_ || abandoned_) std::abort();
        abandoned_ = true;
    }
    void CheckFinished(const RgbaImage& image) const {
        if (!started_ || abandoned_ || pixels_ != image.Data() || height_ != image.Height() ||
            rows_ != image.Height()) {
            std::abort();
        }
    }
    // A decoding that failed after its image was allocated must have said so.
    void CheckFailed() const {
        if (started_ && !abandoned_) std::abort();
    }

private:
    bool started_ = false;
    bool abandoned_ = false;
    const uint8_t* pixels_ = nullptr;
    int32_t height_ = 0;
    int32_t rows_ = 0;
};

// Feeds the bytes to one decoder as if they were a whole file. A refusal is
// the decoder doing its job; anything else that escapes, or a sanitizer
// report, is a finding.
template <typename Decoder>
int DecodeBytes(Decoder decode, const char* path, const uint8_t* data, std::size_t size) {
    CheckedProgress progress;
    try {
        FileBytes file{std::span<const uint8_t>(data, size)};
        const RgbaImage image = decode(path, file, progress, DecodeLimits{});
        progress.CheckFinished(image);
        // Touch the last pixel so that a short image is seen by the sanitizer.
        if (image.Width() > 0 && image.Height() > 0) {
            volatile uint8_t last = image.Row(image.Height() - 1)[image.RowBytes() - 1];
            (void)last;
        }
    } catch (const Error&) {
        progress.CheckFailed();
    } catch (const std::bad_alloc&) {
        progress.CheckFailed();
    }
    return 0;
}

}  // namespace skarvo::fuzz
