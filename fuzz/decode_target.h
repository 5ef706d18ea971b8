#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "fuzz/fuzz_limits.h"
#include "image/decoders.h"

namespace skarvo::fuzz {

// Aborts, which the fuzzer reports, when a decoder breaks the reporting rules
// that a builder working alongside it relies on: rows only ever more, never
// beyond the image, and every row at the end of a decoding that succeeds.
class CheckedProgress final : public DecodeProgress {
public:
    explicit CheckedProgress(int32_t height) : height_(height) {}
    void RowsDone(int32_t rows) noexcept override {
        if (rows < rows_ || rows > height_) std::abort();
        rows_ = rows;
    }
    void CheckFinished() const {
        if (rows_ != height_) std::abort();
    }

private:
    int32_t height_ = 0;
    int32_t rows_ = 0;
};

// Feeds the bytes to one decoder as if they were a whole file. A refusal is
// the decoder doing its job; anything else that escapes, or a sanitizer
// report, is a finding.
template <typename Opener>
int DecodeBytes(Opener open, const char* path, const uint8_t* data, std::size_t size) {
    try {
        const Limits limits = FuzzLimits();
        const std::unique_ptr<ImageFile> file = open(path, FileBytes{std::span<const uint8_t>(data, size)}, limits);
        if (!FitsFuzzMemory(*file, limits)) return 0;
        RgbaImage image = file->AllocateImage();
        CheckedProgress progress(image.Height());
        file->DecodeInto(image, progress);
        progress.CheckFinished();
        // Touch the last pixel so that a short image is seen by the sanitizer.
        if (image.Width() > 0 && image.Height() > 0) {
            volatile uint8_t last = image.Row(image.Height() - 1)[image.RowBytes() - 1];
            (void)last;
        }
    } catch (const Error&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

}  // namespace skarvo::fuzz
