#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skarvo {

// Where one chunk's data lies in the file.
struct PngChunkData {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};

struct PngChunkSummary {
    // Bytes in all IDAT chunks, which bound the image's size.
    uint64_t ImageDataBytes = 0;
    // The first run of consecutive IDAT chunks: the image data. IDAT chunks
    // after another chunk are not read, as libpng does not read them.
    std::vector<PngChunkData> ImageData;
    // Just past the IEND chunk: whatever follows is not part of the image.
    std::size_t End = 0;
};

// Walks the chunk list once before anything is decoded. The failures that
// must be raised are found here with messages a user can act on: the
// signature, chunk headers, truncation, every chunk's CRC, IHDR first and
// once, PLTE lengths and a second PLTE, a tRNS longer than the palette,
// unknown critical chunks.
// Throws Error.
PngChunkSummary CheckPngChunks(const std::string& path, std::span<const uint8_t> file);

}  // namespace skarvo
