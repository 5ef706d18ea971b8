/*
 * Walks a PNG file held in memory chunk by chunk, from the signature to the IEND chunk, and throws
 * at the first fault it finds. Each round checks a chunk's header, extent and CRC, in that order,
 * before interpreting its data, so the bytes read later are known to lie in the file. What earlier
 * rounds saw decides whether a chunk is accepted where it stands, and the summary tells the caller
 * where the image data lies.
 */
#include "image/png_chunk_check.h"

#include <libdeflate.h>

#include "base/error.h"
#include "image/decoders.h"

namespace skarvo {
namespace {

constexpr std::size_t SignatureBytes = 8;
constexpr int PaletteColourType = 3;

uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

bool IsChunkLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// libpng on its own would pass over some of these faults (a short palette
// with a long tRNS, a broken PLTE in a truecolour image) or word them as
// internals.
PngChunkSummary CheckPngChunks(const std::string& path, std::span<const uint8_t> file) {
    if (!HasPngSignature(file)) {
        throw Error(path, "not a PNG file");
    }
    std::size_t pos = SignatureBytes;
    bool seenHeader = false;
    bool imageDataRunOver = false;
    int colourType = -1;
    uint32_t paletteEntries = 0;
    bool paletteBeforeImageData = false;
    PngChunkSummary summary;
    for (;;) {
        // pos never passes the file's end, so the subtraction cannot wrap: the signature covers
        // the first 8 bytes and each later step has been checked below.
        if (file.size() - pos < 8) {
            throw Error(path, "file ends before the IEND chunk (truncated)");
        }
        const uint8_t* chunk = file.data() + pos;
        const uint32_t length = ReadBigEndian32(chunk);
        if (!IsChunkLetter(chunk[4]) || !IsChunkLetter(chunk[5]) || !IsChunkLetter(chunk[6]) ||
            !IsChunkLetter(chunk[7]) || length > 0x7FFFFFFF) {
            throw Error(path, "damaged chunk header at byte " + std::to_string(pos));
        }
        const std::string name(reinterpret_cast<const char*>(chunk + 4), 4);
        // The 4 is the CRC behind the data. With 20 bytes left from pos, a length of 8 just fits
        // (12 against 12) and 9 does not.
        if (file.size() - pos - 8 < uint64_t{length} + 4) {
            throw Error(path, "file ends inside chunk " + name + " (truncated)");
        }
        const uint8_t* data = chunk + 8;
        if (libdeflate_crc32(0, chunk + 4, std::size_t{length} + 4) != ReadBigEndian32(data + length)) {
            throw Error(path, "CRC error in chunk " + name);
        }
        if (!seenHeader && name != "IHDR") {
            throw Error(path, "first chunk is " + name + ", not IHDR");
        }
        if (name == "IDAT") {
            summary.ImageDataBytes += length;
            if (!imageDataRunOver) summary.ImageData.push_back({pos + 8, length});
        } else if (!summary.ImageData.empty()) {
            imageDataRunOver = true;
        }
        if (name == "IHDR") {
            if (seenHeader) {
                throw Error(path, "second IHDR chunk");
            }
            seenHeader = true;
            // A shorter header leaves the colour type at -1, which turns off the comparison of
            // tRNS with the palette.
            if (length >= 10) {
                colourType = data[9];
            }
        } else if (name == "PLTE") {
            // libpng takes the first palette before the image data and
            // refuses any other after it, also one it meets only after the
            // image data, once the pixels are read.
            if (paletteBeforeImageData) throw Error(path, "duplicate in chunk PLTE");
            paletteBeforeImageData = summary.ImageData.empty();
            if (length % 3 != 0) {
                throw Error(path, "PLTE chunk length " + std::to_string(length) + " is not a multiple of 3");
            }
            paletteEntries = length / 3;
        } else if (name == "tRNS") {
            // A PLTE of 6 bytes gives 2 entries, so a tRNS of 3 is refused. Before any PLTE the
            // count is 0 and only an empty tRNS passes.
            if (colourType == PaletteColourType && length > paletteEntries) {
                throw Error(path, "tRNS chunk has " + std::to_string(length) + " entries, more than the " +
                                      std::to_string(paletteEntries) + " palette entries");
            }
        } else if (name == "IEND") {
            summary.End = pos + 12 + std::size_t{length};
            return summary;
        } else if (name != "IDAT" && (chunk[4] & 0x20) == 0) {
            // Bit 0x20 of the first letter is its case: upper case, as in 'I' (0x49), marks a
            // chunk that a decoder must understand.
            throw Error(path, "unknown critical chunk " + name);
        }
        pos += 12 + std::size_t{length};
    }
}

}  // namespace skarvo
