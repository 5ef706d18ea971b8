#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "image/decoders.h"

namespace skarvo::fuzz {

// Feeds the bytes to one decoder as if they were a whole file. A refusal is
// the decoder doing its job; anything else that escapes, or a sanitizer
// report, is a finding.
template <typename Decoder>
int DecodeBytes(Decoder decode, const char* path, const uint8_t* data, std::size_t size) {
    try {
        const RgbaImage image = decode(path, std::span<const uint8_t>(data, size));
        // Touch the last pixel so that a short image is seen by the sanitizer.
        if (image.Width() > 0 && image.Height() > 0) {
            volatile uint8_t last = image.Row(image.Height() - 1)[image.RowBytes() - 1];
            (void)last;
        }
    } catch (const ImageError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

}  // namespace skarvo::fuzz
