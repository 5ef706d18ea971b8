#pragma once

#include <array>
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

// The image that DecodePngImageData decodes into: its memory also holds the
// filtered rows, behind where their pixels go.
RgbaImage ImageForPngImageData(const std::string& path, const PngPixelLayout& layout);

// Inflates the image data in one piece into the end of the image's memory
// and, when the stream is sound and holds exactly the image's rows, unfilters
// them row by row into RGBA, telling report of each row as it becomes final.
// The compressed data is read where it lies in the file, or joined in memory
// of its own when it spans several chunks; the file's memory goes back once
// it is inflated. Returns false, having reported no row, for any other
// stream (damaged, short, with data after the image): libpng decodes those
// into the same image. Throws Error "bad adaptive filter value".
bool DecodePngImageData(const std::string& path, FileBytes& file, const std::vector<PngChunkData>& imageData,
                        const PngPixelLayout& layout, RgbaImage& image, ProgressReport& report);

}  // namespace skarvo
