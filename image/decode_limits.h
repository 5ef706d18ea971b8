#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skarvo {

// What a file may cost to decode, set in one place. A decoder refuses a file
// beyond them before it allocates the image, so that a few hundred bytes can
// never claim gigabytes.
struct DecodeLimits {
    // Pixels per byte of file. Codings without a tighter bound of their own
    // (arithmetic-coded JPEG, RLE BMP, whose end-of-bitmap mark leaves the
    // rest transparent) could otherwise claim any size; PNG's deflate reaches
    // 1032:1, so a 1-bit image could claim 8256 pixels per byte. Real images,
    // flat sprites included, stay far below this.
    uint64_t MaxPixelsPerByte = 4096;
    // Scans of a progressive JPEG: each one passes over the whole image.
    int32_t MaxJpegScans = 300;
};

// Refuses width x height pixels from a file of fileBytes bytes beyond
// limits.MaxPixelsPerByte, an empty row or column counting as one pixel:
// throws Error naming the size and why.
void CheckPixelsPerByte(const std::string& path, uint64_t width, uint64_t height, std::size_t fileBytes,
                        const DecodeLimits& limits);

}  // namespace skarvo
