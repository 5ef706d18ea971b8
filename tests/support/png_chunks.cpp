/*
 * Turns an image into a list of PNG chunks, and a list of chunks into the bytes of a file.
 * PngChunks packs the samples with PackRow, in plain or Adam7 order, and compresses all rows
 * together with Deflate. AssemblePng works from the list alone, so a caller can change, add or
 * drop chunks between the two calls and still get lengths and CRCs computed from what the list
 * then holds.
 */
#include "tests/support/png_chunks.h"

#include <libdeflate.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace skarvo::test {

namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Appends the filter byte and the packed samples of the given pixels of one row.
void PackRow(const PngImage& image, uint32_t y, uint32_t firstX, uint32_t stepX, std::vector<uint8_t>& out) {
    // Samples of 8 and 16 bits go out directly; smaller ones gather in the accumulator, first
    // pixel in the highest bits. A sample must fit in bitDepth bits, as a larger one would spill
    // into its neighbour's.
    const int channels = PngChannels(image.colourType);
    out.push_back(0);
    unsigned accumulator = 0;
    int filled = 0;
    for (uint32_t x = firstX; x < image.width; x += stepX) {
        for (int c = 0; c < channels; ++c) {
            const uint16_t sample = image.samples[(static_cast<std::size_t>(y) * image.width + x) * channels + c];
            if (image.bitDepth == 16) {
                out.push_back(static_cast<uint8_t>(sample >> 8));
                out.push_back(static_cast<uint8_t>(sample));
            } else if (image.bitDepth == 8) {
                out.push_back(static_cast<uint8_t>(sample));
            } else {
                accumulator = (accumulator << image.bitDepth) | sample;
                filled += image.bitDepth;
                // Depths 1, 2 and 4 divide 8, so the count lands exactly on 8 and no sample
                // straddles two bytes.
                if (filled == 8) {
                    out.push_back(static_cast<uint8_t>(accumulator));
                    accumulator = 0;
                    filled = 0;
                }
            }
        }
    }
    // Each row starts on a byte of its own, so a part-filled last byte is padded with zero bits on
    // the right: 2-bit samples 1, 2, 3 give 011011, stored as 01101100 (0x6C).
    if (filled > 0) {
        out.push_back(static_cast<uint8_t>(accumulator << (8 - filled)));
    }
}

}  // namespace

int PngChannels(int colourType) {
    switch (colourType) {
        case 0:
        case 3: return 1;
        case 4: return 2;
        case 2: return 3;
        case 6: return 4;
        default: throw std::invalid_argument("bad PNG colour type");
    }
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    if (!compressor) throw std::runtime_error("no compressor");
    // The bound is the largest size this compressor can need for the input, so the one call has
    // room enough; the buffer is then cut to the size really used.
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
    if (size == 0) throw std::runtime_error("compression failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> BigEndian16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t value : values) {
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

std::vector<PngChunk> PngChunks(const PngImage& image) {
    std::vector<uint8_t> header;
    PutBigEndian32(header, image.width);
    PutBigEndian32(header, image.height);
    header.push_back(static_cast<uint8_t>(image.bitDepth));
    header.push_back(static_cast<uint8_t>(image.colourType));
    // Compression method and filter method, for which PNG defines only 0; the interlace flag
    // follows.
    header.push_back(0);
    header.push_back(0);
    header.push_back(image.interlaced ? 1 : 0);

    std::vector<uint8_t> raw;
    if (!image.interlaced) {
        for (uint32_t y = 0; y < image.height; ++y) {
            PackRow(image, y, 0, 1, raw);
        }
    } else {
        struct Pass {
            uint32_t X0, Y0, Dx, Dy;
        };
        // Start column, start row, column step and row step of each pass, in the order a decoder
        // expects them. In a 3 by 3 image the passes hold 1, 0, 0, 1, 2, 2 and 3 pixels, which add
        // up to all 9.
        constexpr std::array<Pass, 7> kAdam7 = {
            {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
        for (const Pass& pass : kAdam7) {
            // PackRow writes a filter byte even for a row without pixels, so a pass starting right
            // of the image must be skipped here. A pass starting below it needs no test, as its
            // row loop never runs.
            if (pass.X0 >= image.width) {
                continue;  // an empty pass has no rows at all
            }
            for (uint32_t y = pass.Y0; y < image.height; y += pass.Dy) {
                PackRow(image, y, pass.X0, pass.Dx, raw);
            }
        }
    }

    std::vector<PngChunk> chunks{{"IHDR", header}};
    if (!image.palette.empty()) {
        chunks.push_back({"PLTE", image.palette});
    }
    if (!image.trns.empty()) {
        chunks.push_back({"tRNS", image.trns});
    }
    chunks.push_back({"IDAT", Deflate(raw)});
    chunks.push_back({"IEND", {}});
    return chunks;
}

std::vector<uint8_t> AssemblePng(const std::vector<PngChunk>& chunks) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const PngChunk& chunk : chunks) {
        PutBigEndian32(out, static_cast<uint32_t>(chunk.data.size()));
        // The CRC covers the name and the data but not the length, so its start is marked after
        // the length is written. An empty chunk such as IEND still has a CRC, over its name alone.
        const std::size_t nameAt = out.size();
        out.insert(out.end(), chunk.name.begin(), chunk.name.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        PutBigEndian32(out, libdeflate_crc32(0, out.data() + nameAt, out.size() - nameAt));
    }
    return out;
}

}  // namespace skarvo::test
