#include "conversion/error_diffusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "conversion/colour_quantiser.h"

namespace skarvo {
namespace {

// Linear light in whole numbers, 1.0 being One: each pixel's choice waits
// for the error of the one before, and integer steps keep that chain short.
constexpr int32_t One = 65535;
// Linear light to the 8-bit sRGB value, by One / 16 + 1 steps.
constexpr int StepShift = 4;

int32_t Fixed(float linear) { return static_cast<int32_t>(std::lround(linear * One)); }

// What a pixel aims at, its own linear value plus the errors it is given,
// before it is clamped to 0..One: an error lies within -One..One, the pixel
// before passes on half of one and the place above at most half of one, so
// the sum lies within -One..2 One. The tables that turn it into a colour
// take it shifted by Bias, the clamp built in, which keeps the clamp off the
// chain from one pixel to the next.
constexpr int32_t Bias = One + 1;
constexpr std::size_t SumSteps = ((Bias + 2 * One) >> StepShift) + 1;

std::size_t SumStep(int32_t sum) { return static_cast<uint32_t>(sum + Bias) >> StepShift; }

std::array<uint8_t, SumSteps> MakeSrgbSteps(const SrgbTables& tables) {
    std::array<uint8_t, SumSteps> steps{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int32_t linear = std::clamp(static_cast<int32_t>(i << StepShift) - Bias, 0, One);
        steps[i] = tables.SrgbOf(static_cast<float>(linear >> StepShift << StepShift) / One);
    }
    return steps;
}

std::array<uint8_t, SumSteps> MakeCellSteps(const SrgbTables& tables) {
    std::array<uint8_t, SumSteps> cells = MakeSrgbSteps(tables);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(Mode16Palette::CellOf(0, 0, cell));
    return cells;
}

// A mode's colours as diffusion sees them.
class Mode16Colours {
public:
    Mode16Colours() {
        for (int code = 0; code < 256; ++code) {
            const LinearColour& c = palette_.Linear(static_cast<uint8_t>(code));
            linear_[code] = {Fixed(c.R), Fixed(c.G), Fixed(c.B)};
        }
    }

    bool Exact(const uint8_t* rgba, uint16_t& code) const {
        uint8_t byte = 0;
        const bool exact = palette_.Exact(rgba[0], rgba[1], rgba[2], byte);
        code = byte;
        return exact;
    }
    uint16_t Choose(const int32_t* sum, const int32_t*& chosen) {
        const int cell = cells_[SumStep(sum[0])] << 12 | cells_[SumStep(sum[1])] << 6 | cells_[SumStep(sum[2])];
        const uint8_t code = palette_.NearestInCell(cell);
        chosen = linear_[code].data();
        return code;
    }

private:
    Mode16Palette palette_;
    // Linear light to a channel's part of the cell number, small enough to
    // stay in the nearest cache.
    std::array<uint8_t, SumSteps> cells_ = MakeCellSteps(palette_.Tables);
    std::array<std::array<int32_t, 3>, 256> linear_{};
};

// Each channel on its own, by tables.
class Mode32Colours {
public:
    Mode32Colours() {
        const ChannelLevels levels[3] = {Mode32Red, Mode32Green, Mode32Blue};
        const auto srgb = MakeSrgbSteps(tables_);
        for (int c = 0; c < 3; ++c) {
            for (int value = 0; value < 256; ++value) {
                const auto v = static_cast<uint8_t>(value);
                exact_[c][v] = levels[c].Widened(levels[c].Below(v)) == v;
            }
            for (std::size_t i = 0; i < srgb.size(); ++i) {
                nearest_[c][i] = static_cast<uint8_t>(levels[c].Nearest(srgb[i]));
            }
            for (int level = 0; level < (1 << levels[c].Bits); ++level) {
                linear_[c][level] = Fixed(tables_.LinearOf(levels[c].Widened(level)));
            }
        }
    }

    bool Exact(const uint8_t* rgba, uint16_t& code) const {
        code = Mode32Code(rgba[0] >> 3, rgba[1] >> 2, rgba[2] >> 3);
        return exact_[0][rgba[0]] && exact_[1][rgba[1]] && exact_[2][rgba[2]];
    }
    uint16_t Choose(const int32_t* sum, const int32_t*& chosen) {
        const int r = nearest_[0][SumStep(sum[0])];
        const int g = nearest_[1][SumStep(sum[1])];
        const int b = nearest_[2][SumStep(sum[2])];
        chosen_ = {linear_[0][r], linear_[1][g], linear_[2][b]};
        chosen = chosen_.data();
        return Mode32Code(r, g, b);
    }

private:
    const SrgbTables& tables_ = TheSrgbTables();
    std::array<std::array<uint8_t, SumSteps>, 3> nearest_{};
    std::array<std::array<bool, 256>, 3> exact_{};
    std::array<std::array<int32_t, 64>, 3> linear_{};
    std::array<int32_t, 3> chosen_{};
};

template <typename Colours>
class ErrorDiffusion final : public Dither {
public:
    explicit ErrorDiffusion(int32_t width)
        : width_(width),
          codes_(static_cast<std::size_t>(width)),
          // A pixel's error and its neighbours', one column more on each side.
          here_((static_cast<std::size_t>(width) + 2) * 3),
          below_(here_.size()) {
        const SrgbTables& tables = TheSrgbTables();
        for (int v = 0; v < 256; ++v) linear_[v] = Fixed(tables.LinearOf(static_cast<uint8_t>(v)));
    }

    std::span<const uint16_t> CodeRow(int32_t y, const uint8_t* rgba) override {
        std::swap(here_, below_);
        // The direction follows the row's number, so that bands of rows give
        // the same result as the whole image.
        if (y % 2 == 0) {
            DiffuseRow<1>(rgba);
        } else {
            DiffuseRow<-1>(rgba);
        }
        return codes_;
    }

private:
    // One channel's shares of the error. The row below is written once per
    // place, when no more comes to it: what the place under the last pixel
    // has been given so far travels along.
    struct Shares {
        int32_t Ahead = 0;  // to the next pixel of the row
        int32_t Behind = 0;
        // Shifts round down, the same on every machine, and the last share
        // takes what they leave.
        void Spread(int32_t left, int32_t& below) {
            const int32_t half = left >> 1;
            const int32_t quarter = left >> 2;
            Ahead = half;
            below = Behind + quarter;
            Behind = left - half - quarter;
        }
        // A pixel that takes no error passes none on either.
        void Skip(int32_t& below) {
            below = Behind;
            Behind = Ahead = 0;
        }
    };

    template <int Step>
    void DiffuseRow(const uint8_t* rgba) {
        Shares red, green, blue;
        const int32_t first = Step > 0 ? 0 : width_ - 1;
        for (int32_t i = 0; i < width_; ++i) {
            const std::ptrdiff_t x = first + i * Step;
            const uint8_t* pixel = rgba + 4 * x;
            uint16_t* code = codes_.data() + x;
            const int32_t* error = here_.data() + (x + 1) * 3;
            // The place below the pixel before.
            int32_t* below = below_.data() + (x + 1 - Step) * 3;
            if (pixel[3] == 0 || colours_.Exact(pixel, *code)) {
                if (pixel[3] == 0) *code = 0;
                red.Skip(below[0]);
                green.Skip(below[1]);
                blue.Skip(below[2]);
                continue;
            }
            const int32_t sum[3] = {linear_[pixel[0]] + error[0] + red.Ahead,
                                    linear_[pixel[1]] + error[1] + green.Ahead,
                                    linear_[pixel[2]] + error[2] + blue.Ahead};
            const int32_t* chosen = nullptr;
            *code = colours_.Choose(sum, chosen);
            red.Spread(std::clamp(sum[0], 0, One) - chosen[0], below[0]);
            green.Spread(std::clamp(sum[1], 0, One) - chosen[1], below[1]);
            blue.Spread(std::clamp(sum[2], 0, One) - chosen[2], below[2]);
        }
        // The place below the last pixel.
        int32_t* below = below_.data() + static_cast<std::ptrdiff_t>(first + (width_ - 1) * Step + 1) * 3;
        below[0] = red.Behind;
        below[1] = green.Behind;
        below[2] = blue.Behind;
    }

    int32_t width_;
    std::array<int32_t, 256> linear_{};
    Colours colours_;
    std::vector<uint16_t> codes_;
    std::vector<int32_t> here_;
    std::vector<int32_t> below_;
};

}  // namespace

std::unique_ptr<Dither> MakeErrorDiffusion(ColourMode mode, int32_t width) {
    if (mode == ColourMode::Mode16) return std::make_unique<ErrorDiffusion<Mode16Colours>>(width);
    return std::make_unique<ErrorDiffusion<Mode32Colours>>(width);
}

}  // namespace skarvo
