#include "conversion/error_diffusion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "conversion/colour_quantiser.h"

namespace skarvo {
namespace {

// A mode's colours as diffusion sees them.
struct Mode16Colours {
    Mode16Palette Palette;

    static bool Exact(const uint8_t* rgba, uint16_t& code) {
        uint8_t byte = 0;
        const bool exact = Mode16Palette::Exact(rgba[0], rgba[1], rgba[2], byte);
        code = byte;
        return exact;
    }
    uint16_t Choose(const LinearColour& target, LinearColour& chosen) {
        const uint8_t code = Palette.Nearest(target);
        chosen = Palette.Linear(code);
        return code;
    }
};

struct Mode32Colours {
    static bool Exact(const uint8_t* rgba, uint16_t& code) {
        const int r = Mode32Red.Below(rgba[0]);
        const int g = Mode32Green.Below(rgba[1]);
        const int b = Mode32Blue.Below(rgba[2]);
        code = Mode32Code(r, g, b);
        return Mode32Red.Widened(r) == rgba[0] && Mode32Green.Widened(g) == rgba[1] && Mode32Blue.Widened(b) == rgba[2];
    }
    static uint16_t Choose(const LinearColour& target, LinearColour& chosen) {
        const int r = Mode32Red.Nearest(SrgbOf(target.R));
        const int g = Mode32Green.Nearest(SrgbOf(target.G));
        const int b = Mode32Blue.Nearest(SrgbOf(target.B));
        chosen = {LinearOf(Mode32Red.Widened(r)), LinearOf(Mode32Green.Widened(g)), LinearOf(Mode32Blue.Widened(b))};
        return Mode32Code(r, g, b);
    }
};

template <typename Colours>
class ErrorDiffusion final : public Dither {
public:
    explicit ErrorDiffusion(int32_t width)
        : width_(width),
          codes_(static_cast<std::size_t>(width)),
          // A pixel's error and its neighbours', one column more on each side.
          here_((static_cast<std::size_t>(width) + 2) * 3),
          below_(here_.size()) {}

    std::span<const uint16_t> CodeRow(int32_t y, const uint8_t* rgba) override {
        std::swap(here_, below_);
        std::fill(below_.begin(), below_.end(), 0.0f);
        // The direction follows the row's number, so that bands of rows give
        // the same result as the whole image.
        const int step = y % 2 == 0 ? 1 : -1;
        for (int32_t i = 0; i < width_; ++i) {
            const int32_t x = step > 0 ? i : width_ - 1 - i;
            const uint8_t* pixel = rgba + 4 * static_cast<std::size_t>(x);
            uint16_t& code = codes_[static_cast<std::size_t>(x)];
            if (pixel[3] == 0) {
                code = 0;
                continue;
            }
            if (Colours::Exact(pixel, code)) continue;
            float* error = &here_[static_cast<std::size_t>(x + 1) * 3];
            const LinearColour target{std::clamp(LinearOf(pixel[0]) + error[0], 0.0f, 1.0f),
                                      std::clamp(LinearOf(pixel[1]) + error[1], 0.0f, 1.0f),
                                      std::clamp(LinearOf(pixel[2]) + error[2], 0.0f, 1.0f)};
            LinearColour chosen;
            code = colours_.Choose(target, chosen);
            const float left[3] = {target.R - chosen.R, target.G - chosen.G, target.B - chosen.B};
            float* ahead = error + step * 3;
            float* under = &below_[static_cast<std::size_t>(x + 1) * 3];
            for (int c = 0; c < 3; ++c) {
                ahead[c] += left[c] * (7.0f / 16);
                under[c - step * 3] += left[c] * (3.0f / 16);
                under[c] += left[c] * (5.0f / 16);
                under[c + step * 3] += left[c] * (1.0f / 16);
            }
        }
        return codes_;
    }

private:
    int32_t width_;
    Colours colours_;
    std::vector<uint16_t> codes_;
    std::vector<float> here_;
    std::vector<float> below_;
};

}  // namespace

std::unique_ptr<Dither> MakeErrorDiffusion(ColourMode mode, int32_t width) {
    if (mode == ColourMode::Mode16) return std::make_unique<ErrorDiffusion<Mode16Colours>>(width);
    return std::make_unique<ErrorDiffusion<Mode32Colours>>(width);
}

}  // namespace skarvo
