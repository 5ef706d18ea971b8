#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "image/load_rgba_image.h"
#include "image/png_decoder.h"
#include "tests/support/temp_dir.h"

namespace skarvo::test {

inline std::vector<uint8_t> Pixels(const RgbaImage& image) { return {image.Data(), image.Data() + image.ByteCount()}; }

// Writes the bytes as dir/name and decodes that file.
inline RgbaImage LoadBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, bytes);
    return LoadRgbaImage(path, Limits{});
}

// Loading must fail with a message that names the file and contains the fault.
inline void ExpectLoadFails(const std::string& path, const std::string& fault) {
    try {
        LoadRgbaImage(path, Limits{});
        ADD_FAILURE() << path << " decoded, expected: " << fault;
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(fault), std::string::npos) << "message: " << message << "\nexpected: " << fault;
    }
}

inline void ExpectBytesFail(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                            const std::string& fault) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, bytes);
    ExpectLoadFails(path, fault);
}

// The kind of fault a PNG decoder's failure names, whatever its words: one in
// the image data, or else the message itself (the chunks around the image
// data are read alike whichever code decodes it).
inline std::string PngFaultKind(const std::string& failure) {
    for (const char* imageData : {"in chunk IDAT", "image data", "adaptive filter"}) {
        if (failure.find(imageData) != std::string::npos) return "a fault in the image data";
    }
    return failure;
}

// What one PNG decoder made of a file: its pixels, or the message it failed
// with; two outcomes are alike when they fail with the same kind of fault.
struct PngOutcome {
    bool Decoded = false;
    int32_t Width = 0;
    std::vector<uint8_t> Pixels;
    std::string Failure;
    bool operator==(const PngOutcome& other) const {
        return Decoded == other.Decoded && Width == other.Width && Pixels == other.Pixels &&
               PngFaultKind(Failure) == PngFaultKind(other.Failure);
    }
};

inline std::ostream& operator<<(std::ostream& os, const PngOutcome& outcome) {
    if (!outcome.Decoded) return os << "failure \"" << outcome.Failure << "\"";
    return os << outcome.Width << " pixels wide, " << outcome.Pixels.size() << " bytes";
}

inline PngOutcome DecodePngWith(PngImageDataDecoder decoder, const std::vector<uint8_t>& bytes) {
    NoDecodeProgress nobody;
    FileBytes file(bytes);
    try {
        const RgbaImage image = DecodeWhole(*OpenPng("same.png", std::move(file), Limits{}, decoder), nobody);
        return {true, image.Width(), Pixels(image), {}};
    } catch (const Error& error) {
        return {false, 0, {}, error.what()};
    }
}

// Both PNG image data decoders give the same pixels, or fail with the same kind of fault.
inline void ExpectPngDecodersAgree(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(DecodePngWith(PngImageDataDecoder::Libdeflate, bytes), DecodePngWith(PngImageDataDecoder::Libpng, bytes));
}

}  // namespace skarvo::test
