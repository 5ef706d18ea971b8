#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skarvo {

// PNG's filter types, the first byte of every filtered row; any other value
// fails the file.
constexpr uint8_t PngFilterNone = 0;
constexpr uint8_t PngFilterPaeth = 4;

// Bytes after a row that the unfiltering may read (its source and the row
// above) and write (its output) beyond the row's end.
constexpr std::size_t UnfilterPadding = 64;

// Undoes one row's filter (1 to 4; 0 is a copy): out gets the bytes of
// filtered unfiltered against prior, the row above already unfiltered
// (zeros above the first row).
using UnfilterFunction = void (*)(uint8_t filter, const uint8_t* filtered, uint8_t* out, const uint8_t* prior,
                                  std::size_t bytes);

// The fastest version for pixels of bytesPerPixel bytes (1 to 4) on this
// processor: vector instructions for 3 and 4 where it has them.
UnfilterFunction ChooseUnfilter(int bytesPerPixel);

struct UnfilterVersion {
    const char* Name;
    UnfilterFunction Unfilter;
};
// Every version that runs on this processor for pixels of bytesPerPixel
// bytes, the portable one first.
std::vector<UnfilterVersion> UnfilterVersions(int bytesPerPixel);

// Widens pixels of red, green and blue to RGBA, opaque; reads up to
// UnfilterPadding bytes past the source row.
using ExpandRgbFunction = void (*)(const uint8_t* rgb, uint8_t* rgba, std::size_t pixels);
ExpandRgbFunction ChooseExpandRgb();
void ExpandRgbPortable(const uint8_t* rgb, uint8_t* rgba, std::size_t pixels);

// The vector versions, each compiled for its instruction set; null for a
// pixel size they do not cover.
#if defined(__x86_64__)
UnfilterFunction UnfilterSse2(int bytesPerPixel);
UnfilterFunction UnfilterSsse3(int bytesPerPixel);
ExpandRgbFunction ExpandRgbSsse3();
#endif

}  // namespace skarvo
