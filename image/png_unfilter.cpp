/*
 * Undoes PNG row filters in plain C++ and picks which implementation runs. UnfilterVersions lists
 * the portable code first and appends the vector versions this processor supports; ChooseUnfilter
 * takes the last entry, so the order of the list is the ranking. Rows must be unfiltered top to
 * bottom, since each one reads the finished row above as prior.
 */
#include "image/png_unfilter.h"

#include <cstdlib>
#include <cstring>

namespace skarvo {
namespace {

// Picks whichever of a, b, c lies nearest to a + b - c; ties go to a, then b. For a = 10, b = 20,
// c = 15 the distances are 5, 5 and 0, so c wins.
uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

template <int Bpp>
void UnfilterPortable(uint8_t filter, const uint8_t* filtered, uint8_t* out, const uint8_t* prior, std::size_t bytes) {
    const std::size_t first = bytes < Bpp ? bytes : Bpp;  // the pixel with nothing to its left
    switch (filter) {
        case 1:
            std::memcpy(out, filtered, first);
            // Reads output written Bpp bytes earlier, so the loop must run upwards.
            for (std::size_t i = first; i < bytes; ++i) out[i] = static_cast<uint8_t>(filtered[i] + out[i - Bpp]);
            return;
        case 2:
            for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(filtered[i] + prior[i]);
            return;
        case 3:
            for (std::size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(filtered[i] + prior[i] / 2);
            for (std::size_t i = first; i < bytes; ++i) {
                // The sum is an int and keeps its ninth bit until halved: 200 and 101 give 150.
                out[i] = static_cast<uint8_t>(filtered[i] + (out[i - Bpp] + prior[i]) / 2);
            }
            return;
        case 4:
            for (std::size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(filtered[i] + prior[i]);
            for (std::size_t i = first; i < bytes; ++i) {
                out[i] = static_cast<uint8_t>(filtered[i] + PaethPredictor(out[i - Bpp], prior[i], prior[i - Bpp]));
            }
            return;
        default: std::memcpy(out, filtered, bytes); return;
    }
}

UnfilterFunction PortableUnfilter(int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1: return UnfilterPortable<1>;
        case 2: return UnfilterPortable<2>;
        case 3: return UnfilterPortable<3>;
        default: return UnfilterPortable<4>;
    }
}

}  // namespace

std::vector<UnfilterVersion> UnfilterVersions(int bytesPerPixel) {
    std::vector<UnfilterVersion> versions = {{"portable", PortableUnfilter(bytesPerPixel)}};
#if defined(__x86_64__)
    const auto add = [&](const char* name, bool supported, UnfilterFunction unfilter) {
        // A null function marks a pixel size without a vector version; for 1 and 2 bytes the
        // portable entry stays last.
        if (supported && unfilter != nullptr) versions.push_back({name, unfilter});
    };
    // SSE2 is part of every x86-64 processor, so it needs no check.
    add("SSE2", true, UnfilterSse2(bytesPerPixel));
    add("SSSE3", __builtin_cpu_supports("ssse3"), UnfilterSsse3(bytesPerPixel));
#endif
    return versions;
}

UnfilterFunction ChooseUnfilter(int bytesPerPixel) { return UnfilterVersions(bytesPerPixel).back().Unfilter; }

void ExpandRgbPortable(const uint8_t* rgb, uint8_t* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3, rgba += 4) {
        rgba[0] = rgb[0];
        rgba[1] = rgb[1];
        rgba[2] = rgb[2];
        rgba[3] = 0xFF;
    }
}

ExpandRgbFunction ChooseExpandRgb() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3")) return ExpandRgbSsse3();
#endif
    return ExpandRgbPortable;
}

}  // namespace skarvo
