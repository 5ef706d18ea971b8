#pragma once

#include <string>

#include "image/decode_limits.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

namespace skarvo {

// Decodes a PNG, JPEG or BMP file. The format is chosen by the file name's
// extension and must match the content's signature; a name without a known
// extension is identified by its content. Throws Error.
RgbaImage LoadRgbaImage(const std::string& path);
// The same, telling progress how far the decoding has got, within limits.
RgbaImage LoadRgbaImage(const std::string& path, DecodeProgress& progress, const DecodeLimits& limits = DecodeLimits{});

}  // namespace skarvo
