#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/image_error.h"
#include "image/rgba_image.h"

// The three decoders behind LoadRgbaImage. Each gets the whole file, whose
// signature has already been checked, and the path as given for its messages.
namespace skarvo {

RgbaImage DecodePng(const std::string& path, std::span<const uint8_t> file);
RgbaImage DecodeJpeg(const std::string& path, std::span<const uint8_t> file);
RgbaImage DecodeBmp(const std::string& path, std::span<const uint8_t> file);

bool HasPngSignature(std::span<const uint8_t> file);
bool HasJpegSignature(std::span<const uint8_t> file);
bool HasBmpSignature(std::span<const uint8_t> file);

// The one shape of every decoding failure: "PATH: reason".
inline ImageError DecodeError(const std::string& path, const std::string& reason) {
    return ImageError(path + ": " + reason);
}

}  // namespace skarvo
