#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "image/image_file.h"
#include "image/png_chunk_check.h"
#include "image/rgba_image.h"

namespace skarvo {

// An image of 8-bit samples, not interlaced, as its header and the chunks
// before its image data describe it.
struct PngPixelLayout {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ColourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    // For a palette: each index's RGBA, black for an index past the palette.
    std::array<uint8_t, 256 * 4> Palette{};
    // For grey and RGB: the samples (grey in the first) that mean transparent.
    bool HasKey = false;
    std::array<uint8_t, 3> Key{};
};

// Inflates the image data in one piece into the image's own memory and
// unfilters it row by row into RGBA, telling progress of each row as it
// becomes final. The compressed data is read where it lies in the file, or
// joined in memory of its own when it spans several chunks; the file's memory
// goes back once it is inflated. Throws Error: "Not enough image data", a
// damaged stream ("... in chunk IDAT"), "bad adaptive filter value".
// The image must have PngImageDataMemoryBytes of memory.
void DecodePngImageData(const std::string& path, FileBytes& file, const std::vector<PngChunkData>& imageData,
                        const PngPixelLayout& layout, RgbaImage& image, DecodeProgress& progress);

// The memory an image of this layout needs for DecodePngImageData: its
// pixels, or its filtered rows where they take more, and the unfilter's pad.
std::size_t PngImageDataMemoryBytes(const PngPixelLayout& layout);

}  // namespace skarvo
