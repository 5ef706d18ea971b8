#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/file_bytes.h"
#include "base/limits.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

namespace skarvo {

// An image file whose header has been read: its size is known and within the
// limits, and no pixel has been decoded yet, so that everything the size
// decides can be planned before the pixels cost anything.
class ImageFile {
public:
    virtual ~ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // An image of the header's size, in as much memory as decoding it takes.
    virtual RgbaImage AllocateImage() const;
    // Decodes every pixel into image, one that AllocateImage gave, telling
    // progress of the rows as they become final. Called once. Throws Error,
    // also when the file was cut short meanwhile.
    void DecodeInto(RgbaImage& image, DecodeProgress& progress);

protected:
    ImageFile(std::string path, FileBytes file) : path_(std::move(path)), file_(std::move(file)) {}
    void SetSize(uint32_t width, uint32_t height);

    const std::string path_;  // as given, for the messages
    // Read front to back: what lies behind the decoder may go.
    FileBytes file_;

private:
    // DecodeInto's work, which each format does its own way.
    virtual void DecodePixels(RgbaImage& image, DecodeProgress& progress) = 0;

    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Makes a Decoder, an ImageFile whose constructor reads the header from file:
// when the file was cut short meanwhile, throws Error saying so in place of
// what the header's zeros made of it.
template <class Decoder, class... Arguments>
std::unique_ptr<ImageFile> MakeImageFile(const std::string& path, FileBytes file, const Arguments&... arguments) {
    const CutShortWatch watch = file.Watch();
    return ReadWatched(path, watch, [&]() -> std::unique_ptr<ImageFile> {
        return std::make_unique<Decoder>(path, std::move(file), arguments...);
    });
}

// Allocates the image and decodes it, for a caller with nothing to plan.
RgbaImage DecodeWhole(ImageFile& file, DecodeProgress& progress);

// Refuses width x height pixels from a file of fileBytes bytes beyond
// limits.MaxPixelsPerByte, an empty row or column counting as one pixel:
// throws Error naming the size and why.
void CheckPixelsPerByte(const std::string& path, uint64_t width, uint64_t height, std::size_t fileBytes,
                        const Limits& limits);

// Reports a decoding's rows to progress; the last report holds every row.
class ProgressReport {
public:
    ProgressReport(DecodeProgress& progress, int32_t height) : progress_(progress), height_(height) {}
    void RowsDone(int32_t rows) noexcept { progress_.RowsDone(rows); }
    void Finished() noexcept { progress_.RowsDone(height_); }
    // Whether the follower wants no more rows, for a loop in a frame that
    // holds a setjmp: it returns, and its caller calls StopIfWanted.
    bool StopWanted() const noexcept { return progress_.StopWanted(); }
    // Throws DecodingStopped when the follower wants no more rows; called
    // only where no C library's frame lies between it and the caller.
    void StopIfWanted() const {
        if (progress_.StopWanted()) throw DecodingStopped();
    }

private:
    DecodeProgress& progress_;
    int32_t height_;
};

}  // namespace skarvo
