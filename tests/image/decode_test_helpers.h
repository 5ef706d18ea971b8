#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "image/load_rgba_image.h"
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

}  // namespace skarvo::test
