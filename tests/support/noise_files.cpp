/*
 * Makes one large picture of repeatable noise and encodes it as PNG, BMP and JPEG, all from the
 * same bytes.
 */
#include "tests/support/noise_files.h"

#include "tests/support/bmp_builder.h"
#include "tests/support/png_chunks.h"
#include "tests/support/test_jpeg.h"

namespace skarvo::test {

std::vector<uint8_t> Noise(std::size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps, so a given seed yields the same bytes on every run. The byte
        // comes from bits 16 to 23, as the low bits of such a generator repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

std::vector<NoiseFile> LargeNoiseFiles() {
    constexpr int32_t side = 640;
    const std::vector<uint8_t> rgba = Noise(std::size_t{side} * side * 4, 17);

    PngImage png;
    png.width = side;
    png.height = side;
    png.colourType = 6;
    png.samples.assign(rgba.begin(), rgba.end());

    BmpImage bmp;
    bmp.width = side;
    bmp.height = side;
    bmp.bitCount = 32;
    // Rows of 640 x 4 = 2560 bytes are a multiple of 4 already and need no padding.
    bmp.pixels = rgba;

    JpegImage jpeg;
    jpeg.width = side;
    jpeg.height = side;
    jpeg.components = 3;
    jpeg.quality = 100;
    jpeg.chromaHalved = false;
    jpeg.samples.reserve(std::size_t{side} * side * 3);
    // Every fourth byte is left out, as the JPEG has three components.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        jpeg.samples.insert(jpeg.samples.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});

    return {{"png", AssemblePng(PngChunks(png))}, {"bmp", BuildBmp(bmp)}, {"jpg", EncodeJpeg(jpeg)}};
}

}  // namespace skarvo::test
