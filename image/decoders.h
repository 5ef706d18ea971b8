#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "base/file_bytes.h"
#include "base/limits.h"
#include "image/image_file.h"

// The three decoders behind OpenImageFile. Each gets the whole file, whose
// signature has already been checked, reads its header at once and refuses
// a size beyond the limits; it reads the file no further than the image's
// end and may give back what it has read past. The path as given is for
// its messages.
namespace skarvo {

std::unique_ptr<ImageFile> OpenPng(const std::string& path, FileBytes file, const Limits& limits);
std::unique_ptr<ImageFile> OpenJpeg(const std::string& path, FileBytes file, const Limits& limits);
std::unique_ptr<ImageFile> OpenBmp(const std::string& path, FileBytes file, const Limits& limits);

bool HasPngSignature(std::span<const uint8_t> file);
bool HasJpegSignature(std::span<const uint8_t> file);
bool HasBmpSignature(std::span<const uint8_t> file);

// Opens and decodes in one go.
inline RgbaImage DecodePng(const std::string& path, FileBytes file, DecodeProgress& progress, const Limits& limits) {
    return DecodeWhole(*OpenPng(path, std::move(file), limits), progress);
}
inline RgbaImage DecodeJpeg(const std::string& path, FileBytes file, DecodeProgress& progress, const Limits& limits) {
    return DecodeWhole(*OpenJpeg(path, std::move(file), limits), progress);
}
inline RgbaImage DecodeBmp(const std::string& path, FileBytes file, DecodeProgress& progress, const Limits& limits) {
    return DecodeWhole(*OpenBmp(path, std::move(file), limits), progress);
}

}  // namespace skarvo
