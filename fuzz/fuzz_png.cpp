#include <zlib.h>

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
        const uLong crc = crc32(0, file.data() + pos + 4, static_cast<uInt>(length + 4));
        uint8_t* stored = file.data() + pos + 8 + length;
        for (int i = 0; i < 4; ++i) stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + std::size_t{length};
    }
    return file;
}

// Whether the first image data chunk starts a zlib stream that declares a
// window under 32 KiB. libpng holds the stream to it, and after the last row
// takes a distance beyond it as harmless; we read such a stream in full.
bool DeclaresSmallWindow(const std::vector<uint8_t>& file) {
    std::size_t pos = 8;
    while (file.size() - pos >= 12) {
        const uint32_t length = BigEndian32(file.data() + pos);
        if (length > file.size() - pos - 12) return false;
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(pos) + 4,
                        file.begin() + static_cast<std::ptrdiff_t>(pos) + 8) == "IDAT") {
            return length >= 1 && (file[pos + 8] >> 4) < 7;
        }
        pos += 12 + std::size_t{length};
    }
    return false;
}

struct Outcome {
    bool Decoded = false;
    std::vector<uint8_t> Pixels;
    std::string Failure;
};

Outcome DecodeWith(skarvo::PngImageDataDecoder decoder, const std::vector<uint8_t>& bytes) {
    skarvo::NoDecodeProgress nobody;
    try {
        const skarvo::Limits limits = skarvo::fuzz::FuzzLimits();
        const auto file = skarvo::OpenPng("fuzz.png", skarvo::FileBytes(bytes), limits, decoder);
        if (!skarvo::fuzz::FitsFuzzMemory(*file, limits)) return {false, {}, "beyond the fuzzer's memory"};
        const skarvo::RgbaImage image = skarvo::DecodeWhole(*file, nobody);
        return {true, {image.Data(), image.Data() + image.ByteCount()}, {}};
    } catch (const skarvo::Error& error) {
        return {false, {}, error.what()};
    } catch (const std::bad_alloc&) {
        return {false, {}, "out of memory"};
    }
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// zlib's own faults: libpng lets a wrong checksum or damage after the last
// row pass, and holds a stream to the window its header declares.
bool IsInflateFault(const Outcome& outcome) { return !outcome.Decoded && EndsWith(outcome.Failure, " in chunk IDAT"); }

// A fault in the image data itself. Which one of several is met first may
// differ: libpng asks for more input as soon as zlib has taken all it had,
// and so stops before the rows that zlib still holds.
bool IsImageDataFault(const Outcome& outcome) {
    return IsInflateFault(outcome) || EndsWith(outcome.Failure, ": Not enough image data") ||
           EndsWith(outcome.Failure, ": bad adaptive filter value");
}

// The two image data decoders must agree: the same pixels, or the same
// failure, but for the differences above.
void CheckDecodersAgree(const std::vector<uint8_t>& bytes) {
    const Outcome ours = DecodeWith(skarvo::PngImageDataDecoder::Libdeflate, bytes);
    const Outcome libpng = DecodeWith(skarvo::PngImageDataDecoder::Libpng, bytes);
    if (ours.Decoded && libpng.Decoded && ours.Pixels != libpng.Pixels) std::abort();
    if (ours.Decoded == libpng.Decoded && ours.Failure == libpng.Failure) return;
    if (!ours.Decoded && !libpng.Decoded && (IsImageDataFault(ours) || IsImageDataFault(libpng))) return;
    if (IsInflateFault(ours) || IsInflateFault(libpng)) return;
    if (!ours.Decoded && IsImageDataFault(ours) && DeclaresSmallWindow(bytes)) return;
    std::abort();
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
