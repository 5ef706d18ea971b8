#pragma once

#include <memory>
#include <string>

#include "base/limits.h"
#include "image/decode_progress.h"
#include "image/image_file.h"
#include "image/rgba_image.h"

namespace skarvo {

// Opens a PNG, JPEG or BMP file and reads its header. The format is chosen
// by the file name's extension and must match the content's signature; a
// name without a known extension is identified by its content. Throws Error.
std::unique_ptr<ImageFile> OpenImageFile(const std::string& path, const Limits& limits);

// Opens and decodes the file in one go, telling progress how far the
// decoding has got.
RgbaImage LoadRgbaImage(const std::string& path, const Limits& limits);
RgbaImage LoadRgbaImage(const std::string& path, DecodeProgress& progress, const Limits& limits);

}  // namespace skarvo
