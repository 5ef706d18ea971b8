#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>

#include "base/error.h"
#include "image/fit_image.h"
#include "image/rgba_image.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

// Whatever a sprite file holds, the reader refuses it or gives a sprite that
// can be shown and drawn as a thumbnail; anything else that escapes, or a sanitizer report, is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        const skarvo::SpriteFile sprite = skarvo::ParseSprite(std::span<const uint8_t>(data, size), "fuzz.spr");
        const skarvo::RgbaImage image = skarvo::SpriteToImage(sprite);
        if (image.Width() != sprite.Width || image.Height() != sprite.Height) std::abort();
        // Touch the last pixel so that a short image is seen by the sanitizer.
        if (image.Width() > 0 && image.Height() > 0) {
            volatile uint8_t last = image.Row(image.Height() - 1)[image.RowBytes() - 1];
            (void)last;
            // As the thumbnailer draws it, enlarged or reduced.
            const skarvo::RgbaImage thumbnail = skarvo::FitImage(image.View(), 16);
            if (thumbnail.Width() > 16 || thumbnail.Height() > 16) std::abort();
        }
    } catch (const skarvo::Error&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
