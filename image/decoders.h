#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/decode_progress.h"
#include "base/read_whole_file.h"
#include "base/error.h"
#include "image/rgba_image.h"

// The three decoders behind LoadRgbaImage. Each gets the whole file, whose
// signature has already been checked, which it may give back as it reads
// past it; the path as given for its messages; and someone to tell how far
// it has got.
namespace skarvo {

RgbaImage DecodePng(const std::string& path, FileBytes& file, DecodeProgress& progress);
RgbaImage DecodeJpeg(const std::string& path, FileBytes& file, DecodeProgress& progress);
RgbaImage DecodeBmp(const std::string& path, FileBytes& file, DecodeProgress& progress);

bool HasPngSignature(std::span<const uint8_t> file);
bool HasJpegSignature(std::span<const uint8_t> file);
bool HasBmpSignature(std::span<const uint8_t> file);

// The one shape of every decoding failure: "PATH: reason".
inline Error DecodeError(const std::string& path, const std::string& reason) {
    return Error(path, reason);
}

}  // namespace skarvo
