#include <zlib.h>

#include <vector>

#include "fuzz/decode_target.h"

namespace {

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Gives every whole chunk its right CRC, so that a mutation reaches the checks
// behind the CRC test instead of stopping at it; a chunk cut off by the end of
// the file keeps what it has.
std::vector<uint8_t> WithCorrectCrcs(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> file(data, data + size);
    std::size_t pos = 8;
    while (size - pos >= 12) {
        const uint32_t length = BigEndian32(file.data() + pos);
        if (length > size - pos - 12) break;
        const uLong crc = crc32(0, file.data() + pos + 4, static_cast<uInt>(length + 4));
        uint8_t* stored = file.data() + pos + 8 + length;
        for (int i = 0; i < 4; ++i) stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + std::size_t{length};
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 8) return skarvo::fuzz::DecodeBytes(skarvo::DecodePng, "fuzz.png", data, size);
    const std::vector<uint8_t> file = WithCorrectCrcs(data, size);
    return skarvo::fuzz::DecodeBytes(skarvo::DecodePng, "fuzz.png", file.data(), file.size());
}
