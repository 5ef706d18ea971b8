#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace skarvo::test {

// Raw PNG files built chunk by chunk, so that tests can make files that
// libpng's own writer refuses to write (bad CRCs, odd chunks, broken streams).
struct PngChunk {
    std::string name;
    std::vector<uint8_t> data;
};

// An image to encode: samples are the raw channel values of every pixel,
// row by row (1 channel for grey and palette, 2 grey+alpha, 3 RGB, 4 RGBA).
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;
    int colourType = 0;  // 0 grey, 2 truecolour, 3 palette, 4 grey+alpha, 6 truecolour+alpha
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;  // PLTE data, red, green, blue per entry
    std::vector<uint8_t> trns;     // tRNS data as stored; none when empty
};

int PngChannels(int colourType);

// IHDR, PLTE and tRNS when given, one IDAT (filter type 0, Adam7 when
// interlaced), IEND.
std::vector<PngChunk> PngChunks(const PngImage& image);

// The signature followed by each chunk with its length and CRC.
std::vector<uint8_t> AssemblePng(const std::vector<PngChunk>& chunks);

// The bytes as one zlib stream.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes);

// A 16-bit big-endian value as stored in tRNS chunks.
std::vector<uint8_t> BigEndian16(std::initializer_list<uint16_t> values);

}  // namespace skarvo::test
