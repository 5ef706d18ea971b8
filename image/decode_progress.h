#pragma once

#include <cstdint>

#include "image/rgba_image.h"

namespace skarvo {

// Follows a decoding as it goes, so that work on the top rows can start while
// the rows below are still being decoded. A decoder calls Started once its
// image is allocated, then RowsDone with the number of rows, counted from the
// top, that are final: the decoder neither writes nor reads them again, so
// their memory is free for other use once they have been read. The last
// call reports every row. A decoding that fails
// calls Abandoned instead, before the image's memory goes: from then on
// nothing may read it. Called on the decoding thread, some calls from inside
// the libraries' error handling: RowsDone and Abandoned must not throw.
class DecodeProgress {
public:
    // The image object may move later; its pixels stay where they are.
    // Called before any row is decoded; throwing refuses the image.
    virtual void Started(RgbaImage& image) = 0;
    virtual void RowsDone(int32_t rows) noexcept = 0;
    virtual void Abandoned() noexcept = 0;

protected:
    ~DecodeProgress() = default;
};

// For a decoding that nobody follows.
class NoDecodeProgress final : public DecodeProgress {
public:
    void Started(RgbaImage&) noexcept override {}
    void RowsDone(int32_t) noexcept override {}
    void Abandoned() noexcept override {}
};

// A decoder's side of the reporting. Declared after the image, so that a
// failure tells progress to let go of the image before the image is freed.
class ProgressReport {
public:
    ProgressReport(DecodeProgress& progress, RgbaImage& image) : progress_(progress), height_(image.Height()) {
        progress_.Started(image);
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;
    ~ProgressReport() {
        if (!finished_) progress_.Abandoned();
    }

    void RowsDone(int32_t rows) noexcept { progress_.RowsDone(rows); }
    // Every row is final.
    void Finished() noexcept {
        progress_.RowsDone(height_);
        finished_ = true;
    }

private:
    DecodeProgress& progress_;
    int32_t height_;
    bool finished_ = false;
};

}  // namespace skarvo
