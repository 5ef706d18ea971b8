#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>

#include "base/error.h"
#include "fuzz/fuzz_limits.h"
#include "image/fit_image.h"
#include "image/rgba_image.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

// What a file manager's thumbnailer does with whatever a user has downloaded:
// the sprite read within the thumbnail's limits, drawn, and fitted into a
// square chosen by the file's length, which bytes after the sprite change
// without changing the sprite. A refusal is the reader doing its job;
// anything else that escapes, or a sanitizer report, is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto side = static_cast<int32_t>(1 + size % 160);
    try {
        skarvo::Limits limits = skarvo::fuzz::FuzzLimits();
        limits.MaxSpritePixels = limits.MaxThumbnailSpritePixels;
        const skarvo::SpriteFile sprite = skarvo::ParseSprite(std::span<const uint8_t>(data, size), "t.spr", limits);
        if (sprite.Width == 0 || sprite.Height == 0) return 0;  // refused by the thumbnailer
        const skarvo::RgbaImage thumbnail = skarvo::FitImage(skarvo::SpriteToImage(sprite).View(), side);
        if (thumbnail.Width() < 1 || thumbnail.Height() < 1 || thumbnail.Width() > side || thumbnail.Height() > side) {
            std::abort();
        }
        // Touch the last pixel so that a short picture is seen by the sanitizer.
        volatile uint8_t last = thumbnail.Row(thumbnail.Height() - 1)[thumbnail.RowBytes() - 1];
        (void)last;
    } catch (const skarvo::Error&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
