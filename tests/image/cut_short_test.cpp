#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/file_bytes.h"
#include "image/decoders.h"
#include "image/load_rgba_image.h"
#include "tests/support/noise_files.h"
#include "tests/support/temp_dir.h"

// An editor that saves in place truncates the file, then writes it: a file
// mapped for decoding may end before the decoder does. The decoder reads
// zeros past the cut, and the file fails as changed, whatever the zeros made
// of it: a decoding fault, or pixels that were never in the file.
namespace skarvo::test {
namespace {

void ExpectChangedWhileRead(const std::string& path, const std::function<void()>& read) {
    try {
        read();
        ADD_FAILURE() << path << " was read whole, expected it to have changed";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), path + ": changed while it was read");
    }
}

std::unique_ptr<ImageFile> Open(const std::string& extension, const std::string& path, FileBytes file) {
    if (extension == "png") return OpenPng(path, std::move(file), Limits{});
    if (extension == "bmp") return OpenBmp(path, std::move(file), Limits{});
    return OpenJpeg(path, std::move(file), Limits{});
}

TEST(CutShortImage, FailsAsChangedWhetherTheHeaderOrThePixelsLayPastTheCut) {
    const TempDir dir;
    for (const NoiseFile& noise : LargeNoiseFiles()) {
        const std::string path = dir.File("ship." + noise.Extension);
        SCOPED_TRACE(path);
        ASSERT_GT(noise.Bytes.size(), std::size_t{1} << 20);
        const auto cut = [&](std::size_t length) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
        };

        // After the header: the pixels' second half reads as zeros.
        WriteFileBytes(path, noise.Bytes);
        const std::unique_ptr<ImageFile> file = OpenImageFile(path, Limits{});
        cut(noise.Bytes.size() / 2);
        RgbaImage image = file->AllocateImage();
        NoDecodeProgress nobody;
        ExpectChangedWhileRead(path, [&] { file->DecodeInto(image, nobody); });

        // Before the header: the whole file reads as zeros.
        WriteFileBytes(path, noise.Bytes);
        FileBytes bytes = MapFile(path);
        cut(0);
        ExpectChangedWhileRead(path, [&] { Open(noise.Extension, path, std::move(bytes)); });
    }
}

}  // namespace
}  // namespace skarvo::test
