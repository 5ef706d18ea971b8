#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skarvo::test {

// Bytes that hardly compress, the same for the same seed.
std::vector<uint8_t> Noise(std::size_t count, uint32_t seed);

// A file of noise pixels in one format, named by its extension.
struct NoiseFile {
    std::string Extension;
    std::vector<uint8_t> Bytes;
};

// A PNG, a BMP and a JPEG of noise, each over a megabyte: files that large
// are mapped rather than read.
std::vector<NoiseFile> LargeNoiseFiles();

}  // namespace skarvo::test
