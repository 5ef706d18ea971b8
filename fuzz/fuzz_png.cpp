#include <libdeflate.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/decode_target.h"
#include "image/png_decoder.h"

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
        const uint32_t crc = libdeflate_crc32(0, file.data() + pos + 4, std::size_t{length} + 4);
        uint8_t* stored = file.data() + pos + 8 + length;
        for (int i = 0; i < 4; ++i) stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + std::size_t{length};
    }
    return file;
}

struct Outcome {
    bool Decoded = false;
    std::vector<uint8_t> Pixels;
};

Outcome DecodeWith(skarvo::PngImageDataDecoder decoder, const std::vector<uint8_t>& bytes) {
    skarvo::NoDecodeProgress nobody;
    try {
        const skarvo::Limits limits = skarvo::fuzz::FuzzLimits();
        const auto file = skarvo::OpenPng("fuzz.png", skarvo::FileBytes(bytes), limits, decoder);
        // Both decoders see the same header: beyond the memory is alike for both.
        if (!skarvo::fuzz::FitsFuzzMemory(*file, limits)) return {};
        const skarvo::RgbaImage image = skarvo::DecodeWhole(*file, nobody);
        return {true, {image.Data(), image.Data() + image.ByteCount()}};
    } catch (const skarvo::Error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The two image data decoders must agree: both decode the same pixels, or
// both fail.
void CheckDecodersAgree(const std::vector<uint8_t>& bytes) {
    const Outcome ours = DecodeWith(skarvo::PngImageDataDecoder::Libdeflate, bytes);
    const Outcome libpng = DecodeWith(skarvo::PngImageDataDecoder::Libpng, bytes);
    if (ours.Decoded != libpng.Decoded || ours.Pixels != libpng.Pixels) std::abort();
}

std::unique_ptr<skarvo::ImageFile> OpenAsUsual(const std::string& path, skarvo::FileBytes file,
                                               const skarvo::Limits& limits) {
    return skarvo::OpenPng(path, std::move(file), limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 8) return skarvo::fuzz::DecodeBytes(OpenAsUsual, "fuzz.png", data, size);
    const std::vector<uint8_t> file = WithCorrectCrcs(data, size);
    CheckDecodersAgree(file);
    return skarvo::fuzz::DecodeBytes(OpenAsUsual, "fuzz.png", file.data(), file.size());
}
