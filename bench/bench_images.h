#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "image/rgba_image.h"

// Generated inputs for the benchmarks, so that every machine measures the same pictures.
namespace skarvo::bench {

// Photo: smooth gradients with fine noise, opaque; compresses poorly and has
// few runs. Sprite: flat shapes on a transparent background; long runs.
enum class Content { Photo, Sprite };

std::string_view ContentName(Content content);

// A square image of the given side; the same for the same arguments.
RgbaImage MakeBenchImage(Content content, int32_t side);

// The image as a baseline JPEG (colour only, 4:2:0, quality 90).
std::vector<uint8_t> EncodeJpeg(const RgbaImage& image);

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(std::string_view purpose);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace skarvo::bench
