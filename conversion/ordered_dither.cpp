#include "conversion/ordered_dither.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/colour_quantiser.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo {
namespace {

constexpr uint8_t Bayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};
constexpr uint8_t Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Per 8-bit value and threshold: the level below the value, or the one
// above where the value's share of the step in linear light exceeds the
// threshold. A value on a level has no share and stays on it.
class ChannelDither {
public:
    explicit ChannelDither(ChannelLevels levels) {
        for (int value = 0; value < 256; ++value) {
            const int below = levels.Below(static_cast<uint8_t>(value));
            const int above = std::min(below + 1, (1 << levels.Bits) - 1);
            const float low = LinearOf(levels.Widened(below));
            const float high = LinearOf(levels.Widened(above));
            const float share = high > low ? (LinearOf(static_cast<uint8_t>(value)) - low) / (high - low) : 0.0f;
            for (int t = 0; t < 64; ++t) {
                levels_[value][t] = static_cast<uint8_t>(share > (t + 0.5f) / 64 ? above : below);
            }
        }
    }
    int Level(uint8_t value, int threshold) const { return levels_[value][threshold]; }

private:
    std::array<std::array<uint8_t, 64>, 256> levels_{};
};

class OrderedMode32 final : public Dither {
public:
    explicit OrderedMode32(int32_t width) : codes_(static_cast<std::size_t>(width)) {}

    std::span<const uint16_t> CodeRow(int32_t y, const uint8_t* rgba) override {
        const uint8_t* thresholds = Bayer8[y & 7];
        for (std::size_t x = 0; x < codes_.size(); ++x, rgba += 4) {
            const int t = thresholds[x & 7];
            codes_[x] = rgba[3] == 0
                            ? 0
                            : Mode32Code(red_.Level(rgba[0], t), green_.Level(rgba[1], t), blue_.Level(rgba[2], t));
        }
        return codes_;
    }

private:
    ChannelDither red_{Mode32Red};
    ChannelDither green_{Mode32Green};
    ChannelDither blue_{Mode32Blue};
    std::vector<uint16_t> codes_;
};

// Each cell's mix is found as a running error would choose 16 colours in a
// row (Knoll's pattern dithering): every colour chosen for the cell's centre
// plus the error so far, so that the 16 average to the centre in linear
// light. Sorted by luminance, the matrix spreads them as evenly as a
// threshold pattern would.
class OrderedMode16 final : public Dither {
public:
    explicit OrderedMode16(int32_t width)
        : mixes_(std::make_unique_for_overwrite<uint8_t[]>(std::size_t{Mode16Palette::CellCount} * MixSize)),
          cells_(Mode16Palette::CellCount, 0),
          codes_(static_cast<std::size_t>(width)) {
        for (int code = 0; code < 256; ++code) {
            const auto byte = static_cast<uint8_t>(code);
            luminance_[code] = LuminanceOf(palette_.Linear(byte));
            const RgbColour exact = AuroraColour(byte);
            cells_[Mode16Palette::CellOf(exact.Red, exact.Green, exact.Blue)] = HoldsExact;
        }
    }

    std::span<const uint16_t> CodeRow(int32_t y, const uint8_t* rgba) override {
        const uint8_t* thresholds = Bayer4[y & 3];
        for (std::size_t x = 0; x < codes_.size(); ++x, rgba += 4) {
            const int cell = Mode16Palette::CellOf(rgba[0], rgba[1], rgba[2]);
            uint8_t code = 0;
            // Only the few cells that hold one of the mode's colours need the exact test.
            if (rgba[3] != 0 &&
                ((cells_[cell] & HoldsExact) == 0 || !palette_.Exact(rgba[0], rgba[1], rgba[2], code))) {
                code = Mix(cell)[thresholds[x & 3]];
            }
            codes_[x] = code;
        }
        return codes_;
    }

private:
    static constexpr int MixSize = 16;
    // What is known of a cell.
    static constexpr uint8_t Mixed = 1;
    static constexpr uint8_t HoldsExact = 2;

    const uint8_t* Mix(int cell) {
        uint8_t* mix = &mixes_[static_cast<std::size_t>(cell) * MixSize];
        if (cells_[cell] & Mixed) return mix;
        const LinearColour target = Mode16Palette::CentreOf(cell);
        LinearColour error;
        for (int i = 0; i < MixSize; ++i) {
            const uint8_t code =
                palette_.Nearest(LinearColour{target.R + error.R, target.G + error.G, target.B + error.B});
            const LinearColour& chosen = palette_.Linear(code);
            error = {error.R + target.R - chosen.R, error.G + target.G - chosen.G, error.B + target.B - chosen.B};
            mix[i] = code;
        }
        std::sort(mix, mix + MixSize, [this](uint8_t a, uint8_t b) {
            return luminance_[a] != luminance_[b] ? luminance_[a] < luminance_[b] : a < b;
        });
        cells_[cell] |= Mixed;
        return mix;
    }

    Mode16Palette palette_;
    std::unique_ptr<uint8_t[]> mixes_;
    std::vector<uint8_t> cells_;
    std::array<float, 256> luminance_{};
    std::vector<uint16_t> codes_;
};

}  // namespace

std::unique_ptr<Dither> MakeOrderedDither(ColourMode mode, int32_t width) {
    if (mode == ColourMode::Mode16) return std::make_unique<OrderedMode16>(width);
    return std::make_unique<OrderedMode32>(width);
}

}  // namespace skarvo
