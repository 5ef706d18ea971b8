#include "image/image_file.h"

#include <algorithm>

#include "base/error.h"

namespace skarvo {

void ImageFile::SetSize(uint32_t width, uint32_t height) {
    // Every decoder has checked its size against the limits, far below this.
    width_ = static_cast<int32_t>(width);
    height_ = static_cast<int32_t>(height);
}

void ImageFile::DecodeInto(RgbaImage& image, DecodeProgress& progress) {
    ReadWatched(path_, file_.Watch(), [&] { DecodePixels(image, progress); });
}

RgbaImage ImageFile::AllocateImage() const { return RgbaImage(width_, height_, path_); }

RgbaImage DecodeWhole(ImageFile& file, DecodeProgress& progress) {
    RgbaImage image = file.AllocateImage();
    file.DecodeInto(image, progress);
    return image;
}

void CheckPixelsPerByte(const std::string& path, uint64_t width, uint64_t height, std::size_t fileBytes,
                        const Limits& limits) {
    // width and height come from 32-bit fields: the product fits. A row
    // costs work even without pixels, so an empty dimension counts as one.
    if (std::max<uint64_t>(width, 1) * std::max<uint64_t>(height, 1) / limits.MaxPixelsPerByte <= fileBytes) return;
    throw Error(path, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels in a file of " + std::to_string(fileBytes) + " bytes is beyond the limit of " +
                          std::to_string(limits.MaxPixelsPerByte) + " pixels per byte");
}

}  // namespace skarvo
