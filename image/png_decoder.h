#pragma once

#include <memory>
#include <string>

#include "base/file_bytes.h"
#include "base/limits.h"
#include "image/image_file.h"

namespace skarvo {

// Which code turns a PNG's image data into pixels. Libdeflate takes the
// common images, 8-bit samples without interlacing, and leaves the others to
// libpng; Libpng takes them all, so that the tests can hold the two to the
// same pixels and the same failures.
enum class PngImageDataDecoder { Libdeflate, Libpng };

// OpenPng with the image data decoded by the given code.
std::unique_ptr<ImageFile> OpenPng(const std::string& path, FileBytes file, const Limits& limits,
                                   PngImageDataDecoder decoder);

}  // namespace skarvo
