#pragma once

#include <cstdint>
#include <vector>

namespace skarvo::test {

// A JPEG fixture made by libjpeg's own compressor.
struct JpegImage {
    int width = 0;
    int height = 0;
    // 1 grey, 3 RGB (stored as YCbCr), 4 CMYK; samples interleaved, row by row.
    int components = 3;
    std::vector<uint8_t> samples;
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;   // arithmetic coding instead of Huffman
    bool chromaHalved = true;  // 4:2:0 for three channels, else 4:4:4
    bool storeAsYcck = false;  // four channels stored as YCCK rather than CMYK
};

std::vector<uint8_t> EncodeJpeg(const JpegImage& image);

}  // namespace skarvo::test
