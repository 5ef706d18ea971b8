#pragma once

#include <string>

#include "base/file_bytes.h"
#include "image/decode_limits.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

namespace skarvo {

// Which code turns a PNG's image data into pixels. Libdeflate takes the
// common images, 8-bit samples without interlacing, and leaves the others to
// libpng; Libpng takes them all, so that the tests can hold the two to the
// same pixels and the same failures.
enum class PngImageDataDecoder { Libdeflate, Libpng };

// DecodePng with the image data decoded by the given code.
RgbaImage DecodePng(const std::string& path, FileBytes& file, DecodeProgress& progress, const DecodeLimits& limits,
                    PngImageDataDecoder decoder);

}  // namespace skarvo
