/*
 * Turns rows of RGBA pixels into colour codes, or passes the job to error diffusion or ordered
 * dithering. The two classes here judge each pixel alone, so they ignore the row number and carry
 * nothing from pixel to pixel. One asks the palette for every pixel, the other reads tables filled
 * in its constructor.
 */
#include "conversion/dither.h"

#include <vector>

#include "conversion/colour_quantiser.h"
#include "conversion/error_diffusion.h"
#include "conversion/ordered_dither.h"

namespace skarvo {
namespace {

// The nearest colour alone, without dithering.
class NearestMode16 final : public Dither {
public:
    explicit NearestMode16(int32_t width) : codes_(static_cast<std::size_t>(width)) {}

    std::span<const uint16_t> CodeRow(int32_t, const uint8_t* rgba) override {
        for (std::size_t x = 0; x < codes_.size(); ++x, rgba += 4) {
            // Only alpha 0 gives code 0 regardless of the colour bytes; a pixel with alpha 1 is
            // matched like an opaque one.
            codes_[x] = rgba[3] == 0 ? 0 : palette_.Colour(rgba[0], rgba[1], rgba[2]);
        }
        return codes_;
    }

private:
    Mode16Palette palette_;
    std::vector<uint16_t> codes_;
};

// A grid's nearest colour is the nearest level of each channel; in sRGB the
// steps are about as far apart to the eye.
class NearestMode32 final : public Dither {
public:
    explicit NearestMode32(int32_t width) : codes_(static_cast<std::size_t>(width)) {
        // Every possible channel value is worked out once, so that a pixel costs three lookups.
        for (int value = 0; value < 256; ++value) {
            const auto v = static_cast<uint8_t>(value);
            red_[v] = static_cast<uint8_t>(Mode32Red.Nearest(v));
            green_[v] = static_cast<uint8_t>(Mode32Green.Nearest(v));
            blue_[v] = static_cast<uint8_t>(Mode32Blue.Nearest(v));
        }
    }

    std::span<const uint16_t> CodeRow(int32_t, const uint8_t* rgba) override {
        for (std::size_t x = 0; x < codes_.size(); ++x, rgba += 4) {
            codes_[x] = rgba[3] == 0 ? 0 : Mode32Code(red_[rgba[0]], green_[rgba[1]], blue_[rgba[2]]);
        }
        return codes_;
    }

private:
    std::array<uint8_t, 256> red_{}, green_{}, blue_{};
    std::vector<uint16_t> codes_;
};

}  // namespace

std::unique_ptr<Dither> MakeDither(ColourMode mode, DitherKind kind, int32_t width) {
    // Tested before the kind, so that this mode gives a null pointer whichever dither is asked
    // for.
    if (mode == ColourMode::Mode64) return nullptr;
    switch (kind) {
        case DitherKind::Diffusion: return MakeErrorDiffusion(mode, width);
        case DitherKind::Ordered: return MakeOrderedDither(mode, width);
        case DitherKind::None: break;
    }
    if (mode == ColourMode::Mode16) return std::make_unique<NearestMode16>(width);
    return std::make_unique<NearestMode32>(width);
}

}  // namespace skarvo
