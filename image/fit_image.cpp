/*
 * Scales an image by whole-number repetition or by averaging. FitImage compares the longer side
 * with the target and hands over to Enlarge or Reduce, each of which fills a new image. Reduce
 * relies on getting sides between 1 and the source's own, so that no target pixel covers an empty
 * range.
 */
#include "image/fit_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace skarvo {
namespace {

RgbaImage Enlarge(const RgbaImageView& image, int32_t factor) {
    RgbaImage out(image.Width * factor, image.Height * factor);
    for (int32_t y = 0; y < image.Height; ++y) {
        const uint8_t* in = image.Row(y);
        uint8_t* first = out.Row(y * factor);
        for (int32_t x = 0; x < image.Width; ++x) {
            for (int32_t i = 0; i < factor; ++i) std::memcpy(first + (x * factor + i) * 4, in + x * 4, 4);
        }
        // The first row is complete by now, so the others are copied from it; a factor of 1 copies
        // none.
        for (int32_t i = 1; i < factor; ++i) std::memcpy(out.Row(y * factor + i), first, out.RowBytes());
    }
    return out;
}

// The first source column or row that target index i of count covers out of total.
int32_t SourceStart(int32_t i, int32_t count, int32_t total) {
    // In 64 bits, as i * total can overflow 32. Ten columns onto four start at 0, 2, 5 and 7; i =
    // count gives 10, the end of the last range.
    return static_cast<int32_t>(static_cast<int64_t>(i) * total / count);
}

RgbaImage Reduce(const RgbaImageView& image, int32_t width, int32_t height) {
    RgbaImage out(width, height);
    for (int32_t ty = 0; ty < height; ++ty) {
        const int32_t y0 = SourceStart(ty, height, image.Height);
        const int32_t y1 = SourceStart(ty + 1, height, image.Height);
        uint8_t* row = out.Row(ty);
        for (int32_t tx = 0; tx < width; ++tx) {
            const int32_t x0 = SourceStart(tx, width, image.Width);
            const int32_t x1 = SourceStart(tx + 1, width, image.Width);
            // Colours premultiplied by alpha, so that a transparent pixel adds nothing.
            std::array<uint64_t, 4> sum{};
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* in = image.Row(y);
                for (int32_t x = x0; x < x1; ++x) {
                    const uint8_t* pixel = in + x * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += uint64_t{pixel[c]} * pixel[3];
                    sum[3] += pixel[3];
                }
            }
            const auto count = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            uint8_t* pixel = row + tx * 4;
            for (int c = 0; c < 3; ++c) {
                // Half the divisor rounds to nearest. Opaque red beside a transparent pixel gives
                // (65025 + 127) / 255 = 255, still full red, while alpha becomes (255 + 1) / 2 =
                // 128.
                pixel[c] = sum[3] == 0 ? 0 : static_cast<uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
            }
            pixel[3] = static_cast<uint8_t>((sum[3] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

RgbaImage FitImage(const RgbaImageView& image, int32_t size) {
    const int32_t longer = std::max(image.Width, image.Height);
    if (longer <= size) return Enlarge(image, size / longer);
    const auto scaled = [&](int32_t side) {
        // 300 x 100 into 64 gives 64 x 21. A side of 3 beside 1000 would round to 0, so it is held
        // at 1.
        return std::max<int32_t>(1, static_cast<int32_t>((static_cast<int64_t>(side) * size + longer / 2) / longer));
    };
    return Reduce(image, scaled(image.Width), scaled(image.Height));
}

}  // namespace skarvo
