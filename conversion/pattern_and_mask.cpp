/*
 * Turns rows of RGBA pixels into a sprite's pattern and mask blocks in one forward pass. The
 * run-time pixel size and mask kind are resolved first, by two nested switches, into one instance
 * of BuildRows, so the work per pixel branches on neither. BuildRows moves a pair of write
 * positions through both blocks and takes each colour straight from the image or from the codes of
 * a dither. The overload without row numbers builds the whole sprite as a single band with a
 * dither of its own.
 */
#include "conversion/pattern_and_mask.h"

#include <algorithm>
#include <cstring>

#include "sprite_format/aurora_colour_table.h"
#include "sprite_format/colour_mode.h"

namespace skarvo {
namespace {

// The write positions of a running BuildPatternAndMask.
struct BlockCursor {
    // Set from a row number only once per band. After that, pixels and row pads together must
    // advance it by exactly one row length, and the same holds for Mask, or all later rows shift.
    uint8_t* Pattern;
    uint8_t* Mask;
};

template <ColourMode Mode>
constexpr int BytesPerPixel = Mode == ColourMode::Mode16   ? 1
                              : Mode == ColourMode::Mode32 ? 2
                                                           : 4;

// For the Solid kind nothing is written and the mask position stays put.
template <ColourMode Mode, MaskType Kind>
inline void EncodeMask(BlockCursor& at, uint8_t a) {
    if constexpr (Kind == MaskType::Alpha) {
        *at.Mask++ = a;
    } else if constexpr (Kind == MaskType::Bitmask) {
        // One mask byte for each pattern byte. Any alpha above 0 counts as opaque: alpha 1 gives
        // FF FF in Mode32.
        for (int i = 0; i < BytesPerPixel<Mode>; ++i) *at.Mask++ = a > 0 ? 0xFF : 0x00;
    }
}

// Appends one pixel to the pattern and the mask and advances both positions.
// A fully transparent pixel is encoded as transparent black.
template <ColourMode Mode, MaskType Kind>
inline void EncodePixel(BlockCursor& at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 0) r = g = b = 0;
    if constexpr (Mode == ColourMode::Mode16) {
        // The top three bits of each channel form an index from 0 to 511: 255, 128, 0 gives 7 * 64
        // + 4 * 8 + 0 = 480.
        at.Pattern[0] = AuroraColourTable[(r >> 5) * 64 + (g >> 5) * 8 + (b >> 5)];
    } else if constexpr (Mode == ColourMode::Mode32) {
        // Five bits of red, six of green, five of blue: 255, 128, 0 gives FC00, stored as 00 FC.
        const unsigned v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        at.Pattern[0] = static_cast<uint8_t>(v & 0xFF);  // the one low-byte-first number
        at.Pattern[1] = static_cast<uint8_t>(v >> 8);
    } else {
        at.Pattern[0] = r;
        at.Pattern[1] = g;
        at.Pattern[2] = b;
        at.Pattern[3] = 0;
    }
    at.Pattern += BytesPerPixel<Mode>;
    EncodeMask<Mode, Kind>(at, a);
}

// The same for a pixel whose colour a dither has chosen.
template <ColourMode Mode, MaskType Kind>
inline void EncodeChosen(BlockCursor& at, uint16_t code, uint8_t a) {
    // The code is written as it comes, without the test for alpha 0 that EncodePixel makes, so the
    // colour under a transparent pixel is the dither's choice.
    at.Pattern[0] = static_cast<uint8_t>(code & 0xFF);
    if constexpr (Mode == ColourMode::Mode32) at.Pattern[1] = static_cast<uint8_t>(code >> 8);
    at.Pattern += BytesPerPixel<Mode>;
    EncodeMask<Mode, Kind>(at, a);
}

template <ColourMode Mode, MaskType Kind>
void BuildRows(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
               const SpriteLayout& layout, const SpriteSizes& sizes, int32_t firstRow, int32_t endRow, Dither* dither) {
    BlockCursor at{pattern.data() + firstRow * sizes.PatternRowLength, mask.data() + firstRow * sizes.MaskRowBytes};
    // An image wider than the sprite is cut off at the right; a narrower one leaves the rest of
    // the row to the margin loop.
    const int32_t imageWidth = std::min(image.Width, layout.Width);
    for (int32_t y = firstRow; y < endRow; ++y) {
        // Shared by the loops below: each goes on where the one before stopped, so a row gets
        // layout.Width pixels whichever of them run.
        int32_t x = 0;
        if (y < image.Height) {
            const uint8_t* pixel = image.Row(y);
            // Left out for Mode64, whose four-byte pixels a 16-bit code cannot fill. When the
            // dithered loop has run, x equals imageWidth and the direct loop does nothing.
            if constexpr (Mode != ColourMode::Mode64) {
                if (dither != nullptr) {
                    const std::span<const uint16_t> codes = dither->CodeRow(y, pixel);
                    for (; x < imageWidth; ++x, pixel += 4) EncodeChosen<Mode, Kind>(at, codes[x], pixel[3]);
                }
            }
            for (; x < imageWidth; ++x, pixel += 4) {
                EncodePixel<Mode, Kind>(at, pixel[0], pixel[1], pixel[2], pixel[3]);
            }
        }
        // The shadow's margin: transparent black.
        for (; x < layout.Width; ++x) {
            // In Mode16 this writes the table's entry 0, so the margin's pattern byte depends on
            // the table.
            EncodePixel<Mode, Kind>(at, 0, 0, 0, 0);
        }
        std::memset(at.Pattern, 0, static_cast<std::size_t>(layout.PatternRowPad));
        at.Pattern += layout.PatternRowPad;
        std::memset(at.Mask, 0, static_cast<std::size_t>(layout.MaskRowPad));
        at.Mask += layout.MaskRowPad;
    }
}

template <ColourMode Mode>
void BuildRowsForMode(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                      const SpriteLayout& layout, const SpriteSizes& sizes, int32_t firstRow, int32_t endRow,
                      Dither* dither) {
    switch (layout.MaskKind) {
        case MaskType::Bitmask:
            return BuildRows<Mode, MaskType::Bitmask>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
        case MaskType::Alpha:
            return BuildRows<Mode, MaskType::Alpha>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
        case MaskType::Solid:
            return BuildRows<Mode, MaskType::Solid>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
    }
}

}  // namespace

std::unique_ptr<Dither> MakeDitherFor(const SpriteLayout& layout, int32_t imageWidth) {
    // A null result is a normal outcome: BuildRows then encodes the image's colours directly.
    if (!layout.Dither || layout.BytesPerPixel == 4) return nullptr;
    return MakeDither(layout.BytesPerPixel == 1 ? ColourMode::Mode16 : ColourMode::Mode32, *layout.Dither, imageWidth);
}

void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout, int32_t firstRow, int32_t endRow, Dither* dither) {
    const SpriteSizes sizes = SizesOf(layout);
    switch (layout.BytesPerPixel) {
        case 1:
            BuildRowsForMode<ColourMode::Mode16>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
            break;
        case 2:
            BuildRowsForMode<ColourMode::Mode32>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
            break;
        default:
            BuildRowsForMode<ColourMode::Mode64>(image, pattern, mask, layout, sizes, firstRow, endRow, dither);
            break;
    }
    if (endRow == layout.Height) {
        // Planned within the format's 32-bit lengths.
        layout.PatternLength = static_cast<int32_t>(sizes.PatternLength);
        layout.MaskLength = static_cast<int32_t>(sizes.MaskLength);
    }
}

void BuildPatternAndMask(const RgbaImageView& image, std::span<uint8_t> pattern, std::span<uint8_t> mask,
                         SpriteLayout& layout) {
    const std::unique_ptr<Dither> dither = MakeDitherFor(layout, image.Width);
    BuildPatternAndMask(image, pattern, mask, layout, 0, layout.Height, dither.get());
}

}  // namespace skarvo
