#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "base/file_bytes.h"
#include "image/decode_limits.h"
#include "image/decode_progress.h"
#include "image/rgba_image.h"

// The three decoders behind LoadRgbaImage. Each gets the whole file, whose
// signature has already been checked, reads it no further than the image's
// end and may give back what it has read past; the path as given for its
// messages; someone to tell how far it has got; and what the file may cost.
namespace skarvo {

RgbaImage DecodePng(const std::string& path, FileBytes& file, DecodeProgress& progress,
                    const DecodeLimits& limits = DecodeLimits{});
RgbaImage DecodeJpeg(const std::string& path, FileBytes& file, DecodeProgress& progress,
                     const DecodeLimits& limits = DecodeLimits{});
RgbaImage DecodeBmp(const std::string& path, FileBytes& file, DecodeProgress& progress,
                    const DecodeLimits& limits = DecodeLimits{});

bool HasPngSignature(std::span<const uint8_t> file);
bool HasJpegSignature(std::span<const uint8_t> file);
bool HasBmpSignature(std::span<const uint8_t> file);

}  // namespace skarvo
