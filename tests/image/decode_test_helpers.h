#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
    return LoadRgbaImage(path);
}

// Loading must fail with a message that names the file and contains the fault.
inline void ExpectLoadFails(const std::string& path, const std::string& fault) {
    try {
        LoadRgbaImage(path);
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

// What one PNG decoder made of a file: its pixels, or the message it failed with.
struct PngOutcome {
    bool Decoded = false;
    int32_t Width = 0;
    std::vector<uint8_t> Pixels;
    std::string Failure;
    bool operator==(const PngOutcome&) const = default;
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

// Both PNG image data decoders give the same pixels, or fail with the same message.
inline void ExpectPngDecodersAgree(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(DecodePngWith(PngImageDataDecoder::Libdeflate, bytes), DecodePngWith(PngImageDataDecoder::Libpng, bytes));
}

}  // namespace skarvo::test
