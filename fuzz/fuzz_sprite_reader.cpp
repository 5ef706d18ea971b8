#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "base/error.h"
#include "base/limits.h"
#include "image/rgba_image.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

namespace {

// The sprite read with the given reading, or the reason it was refused. The
// memory guard is off, so that both readings refuse alike: a whole reading
// alone checks it, and the fuzzer's small files bound what the blocks expand
// to anyway.
std::optional<skarvo::SpriteFile> Read(std::span<const uint8_t> bytes, skarvo::SpriteReading reading,
                                       std::string& failure) {
    skarvo::Limits limits;
    limits.MemoryAvailable = UINT64_MAX;
    try {
        return skarvo::ParseSprite(bytes, "fuzz.spr", limits, reading);
    } catch (const skarvo::Error& error) {
        failure = error.what();
        return std::nullopt;
    }
}

auto Facts(const skarvo::SpriteFile& s) {
    return std::tie(s.FormWord, s.Flags, s.MaskKind, s.Width, s.Height, s.XOrigin, s.YOrigin, s.PatternBlock.Offset,
                    s.PatternBlock.StoredLength, s.PatternBlock.Compressed, s.PatternBlock.UncompressedLength,
                    s.MaskBlock.Offset, s.MaskBlock.StoredLength, s.MaskBlock.Compressed,
                    s.MaskBlock.UncompressedLength);
}

}  // namespace

// Whatever a sprite file holds, the reader refuses it or gives a sprite that
// can be shown; reading its facts alone refuses it alike or gives the same
// facts. Anything else that escapes, or a sanitizer report, is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        std::string wholeFailure;
        std::string factsFailure;
        const std::optional<skarvo::SpriteFile> sprite = Read(bytes, skarvo::SpriteReading::Whole, wholeFailure);
        const std::optional<skarvo::SpriteFile> facts = Read(bytes, skarvo::SpriteReading::Facts, factsFailure);
        if (sprite.has_value() != facts.has_value() || wholeFailure != factsFailure) std::abort();
        if (!sprite) return 0;
        if (Facts(*sprite) != Facts(*facts) || !facts->Pattern.empty() || !facts->Mask.empty()) std::abort();
        const skarvo::RgbaImage image = skarvo::SpriteToImage(*sprite);
        if (image.Width() != sprite->Width || image.Height() != sprite->Height) std::abort();
        // Touch the last pixel so that a short image is seen by the sanitizer.
        if (image.Width() > 0 && image.Height() > 0) {
            volatile uint8_t last = image.Row(image.Height() - 1)[image.RowBytes() - 1];
            (void)last;
        }
    } catch (const skarvo::Error&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
